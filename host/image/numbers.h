// SPDX-License-Identifier: MIT
// The number forms users and assemblers write: hexadecimal as 0x4000,
// $4000 or 4000h (pasmo writes 04000H), or decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/hex_digits.h"

namespace dir80_host {

// The value of text in one of the forms above, or nothing when text is not
// a number or exceeds 32 bits.
std::optional<uint32_t> parse_number(std::string_view text);

// The value of hexadecimal digits alone, without a prefix or suffix.
std::optional<uint32_t> parse_hex_digits(std::string_view digits);

// "0x" and four lower-case hexadecimal digits (more for values above 0xffff).
std::string hex16(uint32_t value);

// Appends the two (four) lower-case hexadecimal digits of the low byte
// (word) of value, without a prefix: the listing's columns and data items.
inline void append_hex2(std::string& out, uint32_t value) {
    out += dir80_common::HEX_DIGITS[(value >> 4) & 0xf];
    out += dir80_common::HEX_DIGITS[value & 0xf];
}

inline void append_hex4(std::string& out, uint32_t value) {
    append_hex2(out, value >> 8);
    append_hex2(out, value);
}

// Appends the lower-case hexadecimal digits of value: at least four, more
// for values above 0xffff (printf's "%04x").
inline void append_hex_min4(std::string& out, uint32_t value) {
    int count = 4;
    while (count < 8 && (value >> (4 * count)) != 0) ++count;
    for (int i = count - 1; i >= 0; --i) out += dir80_common::HEX_DIGITS[(value >> (4 * i)) & 0xf];
}

}  // namespace dir80_host
