// SPDX-License-Identifier: MIT
// Lines of assembler source that both assemblers read back whole. z80asm
// silently drops the line after one of 299 characters, so every line stays
// well below that, and a comment too long for its line goes on over comment
// lines of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dir80_host {

// The most characters of one source line, without its newline.
constexpr size_t SOURCE_LINE_LIMIT = 249;

// Appends code (which fits a line) and comment to out, ending with a newline:
// code, separator and the comment on one line when they fit; otherwise the
// comment is split, at a blank or comma where it can be, over that line and
// comment lines indented as the code is. An empty comment gives code alone;
// empty code gives comment lines only.
void append_source_line(std::string& out, std::string_view code, std::string_view comment,
                        std::string_view separator = " ; ");

}  // namespace dir80_host
