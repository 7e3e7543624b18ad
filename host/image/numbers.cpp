// SPDX-License-Identifier: MIT
#include "image/numbers.h"

namespace dir80_host {

namespace {

// The value of a digit character in bases up to 16, or 16 for none.
struct digit_table {
    uint8_t values[256] = {};
    constexpr digit_table() {
        for (int c = 0; c < 256; ++c) values[c] = 16;
        for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<uint8_t>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<uint8_t>(c - 'A' + 10);
    }
};
constexpr digit_table DIGITS;

// The base fixed for each use, so that a digit is added by a shift where
// the base is sixteen: symbol files give tens of thousands of numbers.
template <unsigned base>
std::optional<uint32_t> parse_digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        const unsigned digit = DIGITS.values[static_cast<unsigned char>(c)];
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<uint32_t> parse_number(std::string_view text) {
    const bool x_prefix = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (x_prefix) return parse_digits<16>(text.substr(2));
    if (!text.empty() && text[0] == '$') return parse_digits<16>(text.substr(1));
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        return parse_digits<16>(text.substr(0, text.size() - 1));
    }
    return parse_digits<10>(text);
}

std::optional<uint32_t> parse_hex_digits(std::string_view digits) {
    return parse_digits<16>(digits);
}

std::string hex16(uint32_t value) {
    std::string text = "0x";
    append_hex_min4(text, value);
    return text;
}

}  // namespace dir80_host
