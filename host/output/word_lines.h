// SPDX-License-Identifier: MIT
// dw lines for the words of address tables, which pasmo and z80asm both
// take: "dw      name", or the value in hexadecimal where nothing names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/symbol_table.h"

namespace dir80_host {

// The text of a dw line for value, named by name when it is not empty.
std::string word_line_text(uint16_t value, std::string_view name);

// The name for value among labels, ordered by address: the first that
// stands exactly there, or empty.
std::string_view name_at(const std::vector<symbol>& labels, uint16_t value);

}  // namespace dir80_host
