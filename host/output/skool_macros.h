// SPDX-License-Identifier: MIT
// SkoolKit's skool macros in the user's comments, rendered as the output
// shows things: #R as the label of its address (else the address), a link
// to it on the page; #N in hexadecimal, as dir80 writes numbers; #REG as
// the register's name; #CHR as the character. Every other macro, and one
// whose parameters this does not read (a nested macro, a replacement
// field), stays as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/symbol_table.h"

namespace dir80_host {

// Where the rendered text names a place: [begin, end) shows address.
struct macro_link {
    size_t begin;
    size_t end;
    uint16_t address;
};

struct rendered_text {
    std::string text;
    std::vector<macro_link> links;
};

// labels are ordered by address.
rendered_text render_skool_macros(std::string_view text, const std::vector<symbol>& labels);

// The value of an arithmetic expression of numbers (decimal, $hex,
// %binary) as SkoolKit's macros take them, or nothing.
std::optional<int64_t> evaluate_expression(std::string_view text);

}  // namespace dir80_host
