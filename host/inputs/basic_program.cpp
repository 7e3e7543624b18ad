// SPDX-License-Identifier: MIT
#include "inputs/basic_program.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace dir80_host {

namespace {

constexpr uint8_t ENTER = 0x0d;
constexpr uint8_t NUMBER = 0x0e;  // the five hidden bytes follow
constexpr uint8_t QUOTE = 0x22;
constexpr uint8_t COLON = 0x3a;
constexpr uint8_t SCREEN = 0xaa;  // SCREEN$
constexpr uint8_t CODE = 0xaf;
constexpr uint8_t VAL = 0xb0;
constexpr uint8_t USR = 0xc0;
constexpr uint8_t BIN = 0xc4;
constexpr uint8_t REM = 0xea;
constexpr uint8_t LOAD = 0xef;
constexpr uint16_t SCREEN_ADDRESS = 0x4000;
constexpr uint8_t FIRST_VARIABLES_BYTE = 0x40;  // no line number starts so high

// One line's text, ENTER excluded.
class line_text {
public:
    line_text(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    size_t size() const { return length_; }
    uint8_t at(size_t i) const { return i < length_ ? bytes_[i] : ENTER; }
    const uint8_t* from(size_t i) const { return bytes_ + i; }

    // The position after the item at i: a string, a number with its hidden
    // form, or one byte.
    size_t past_item(size_t i) const {
        if (at(i) == QUOTE) {
            size_t j = i + 1;
            while (j < length_ && bytes_[j] != QUOTE) ++j;
            return std::min(j + 1, length_);
        }
        if (at(i) == NUMBER) return std::min(i + 6, length_);
        return i + 1;
    }

    size_t past_blanks(size_t i) const {
        while (i < length_ && bytes_[i] == ' ') ++i;
        return i;
    }

    // The literal number at i (its digits as typed, then the hidden form).
    std::optional<double> number_at(size_t i) const {
        i = past_blanks(i);
        if (at(i) == BIN) ++i;
        const size_t digits = i;
        while (i < length_ &&
               std::string_view("0123456789.eE+- ").find(static_cast<char>(bytes_[i])) !=
                   std::string_view::npos) {
            ++i;
        }
        if (i == digits || at(i) != NUMBER || i + 6 > length_) return std::nullopt;
        return basic_number_value(bytes_ + i + 1);
    }

    // The string literal at i, without its quotes.
    std::optional<std::string> string_at(size_t i) const {
        i = past_blanks(i);
        if (at(i) != QUOTE) return std::nullopt;
        const size_t end = past_item(i);
        const size_t last = at(end - 1) == QUOTE && end - 1 > i ? end - 1 : end;
        return std::string(reinterpret_cast<const char*>(bytes_ + i + 1), last - i - 1);
    }

private:
    const uint8_t* bytes_;
    size_t length_;
};

std::optional<uint16_t> as_address(std::optional<double> value) {
    if (!value || !(*value >= 0) || *value >= 65535.5) return std::nullopt;
    return static_cast<uint16_t>(std::lround(*value));
}

// USR n, USR (n), USR VAL "n".
std::optional<uint16_t> usr_operand(const line_text& line, size_t i) {
    i = line.past_blanks(i);
    while (line.at(i) == '(') i = line.past_blanks(i + 1);
    if (line.at(i) == VAL) {
        const std::optional<std::string> text = line.string_at(i + 1);
        if (!text) return std::nullopt;
        std::string digits;
        for (const char c : *text) {
            if (c != ' ') digits += c;
        }
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return as_address(std::stod(digits));
    }
    return as_address(line.number_at(i));
}

// LOAD name CODE [address[,length]], or LOAD name SCREEN$; nothing for the
// other LOADs (a program, an array).
std::optional<basic_code_load> code_load(const line_text& line, size_t i) {
    basic_code_load load;
    i = line.past_blanks(i);
    if (line.at(i) == QUOTE) {
        const std::string name = *line.string_at(i);
        if (!name.empty()) load.name = name;
        i = line.past_item(i);
    }
    while (i < line.size() && line.at(i) != COLON && line.at(i) != CODE && line.at(i) != SCREEN) {
        i = line.past_item(i);
    }
    if (line.at(i) == SCREEN) {
        load.address = SCREEN_ADDRESS;
        return load;
    }
    if (line.at(i) != CODE) return std::nullopt;
    load.address = as_address(line.number_at(i + 1));
    return load;
}

}  // namespace

double basic_number_value(const uint8_t* five) {
    if (five[0] == 0) {
        const int magnitude = five[2] | five[3] << 8;
        return five[1] == 0xff ? magnitude - 65536 : magnitude;
    }
    const uint32_t mantissa =
        static_cast<uint32_t>((five[1] | 0x80) << 24 | five[2] << 16 | five[3] << 8 | five[4]);
    const double value = std::ldexp(static_cast<double>(mantissa), five[0] - 128 - 32);
    return (five[1] & 0x80) != 0 ? -value : value;
}

bool basic_name_matches(const std::string& asked, const std::string& raw_name) {
    std::string padded = asked.substr(0, 10);
    padded.resize(10, ' ');
    return padded == raw_name;
}

basic_facts read_basic_program(const uint8_t* bytes, size_t length) {
    basic_facts facts;
    size_t at = 0;
    while (at + 4 <= length && bytes[at] < FIRST_VARIABLES_BYTE) {
        const size_t text_length = static_cast<size_t>(bytes[at + 2] | bytes[at + 3] << 8);
        const size_t text = at + 4;
        if (text_length == 0 || text + text_length > length) break;
        const line_text line(bytes + text, text_length - 1);  // ENTER ends it
        for (size_t i = 0; i < line.size() && line.at(i) != REM; i = line.past_item(i)) {
            if (line.at(i) == USR) {
                const std::optional<uint16_t> address = usr_operand(line, i + 1);
                if (address &&
                    std::find(facts.usr.begin(), facts.usr.end(), *address) == facts.usr.end()) {
                    facts.usr.push_back(*address);
                }
            } else if (line.at(i) == LOAD) {
                if (const std::optional<basic_code_load> load = code_load(line, i + 1)) {
                    facts.code_loads.push_back(*load);
                }
            }
        }
        at = text + text_length;
    }
    return facts;
}

}  // namespace dir80_host
