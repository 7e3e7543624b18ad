// SPDX-License-Identifier: MIT
// The texts of directives as SkoolKit reads them: a block's text with "."
// lines is a whole entry header (title, description, registers and start
// comment, apart by empty lines); D, N and E texts are paragraphs apart by
// a line holding a dot; each R line is one register, a line that starts
// with a dot going on with the one before. Line breaks stay as "\n".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control/control_file.h"

namespace dir80_host {

struct entry_header {
    std::vector<std::string> title;
    std::vector<std::string> description;
    std::vector<std::string> registers;
    std::vector<std::string> start;
};

entry_header header_of(const control_text& text);
std::vector<std::string> paragraphs_of(const control_text& text);
std::vector<std::string> registers_of(const control_text& text);

// The comment of a sub-block or M directive, a blank one and one of dots
// as SkoolKit keeps them.
std::string instruction_comment_of(const control_text& text);

// Each line of text: its first (where it has one) and every "." line, as
// views into text.
std::vector<std::string_view> lines_of(const control_text& text);

}  // namespace dir80_host
