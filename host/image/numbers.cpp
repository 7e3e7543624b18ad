// SPDX-License-Identifier: MIT
#include "image/numbers.h"

namespace dir80_host {

namespace {

int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

std::optional<uint32_t> parse_digits(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = digit_value(c, base);
        if (digit < 0) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<uint32_t> parse_number(std::string_view text) {
    if (starts_with(text, "0x") || starts_with(text, "0X")) return parse_digits(text.substr(2), 16);
    if (starts_with(text, "$")) return parse_digits(text.substr(1), 16);
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        return parse_digits(text.substr(0, text.size() - 1), 16);
    }
    return parse_digits(text, 10);
}

std::optional<uint32_t> parse_hex_digits(std::string_view digits) {
    return parse_digits(digits, 16);
}

std::string hex16(uint32_t value) {
    std::string text = "0x";
    append_hex_min4(text, value);
    return text;
}

}  // namespace dir80_host
