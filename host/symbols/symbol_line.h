// SPDX-License-Identifier: MIT
// What one line (or one entry of a line) of a symbol file says: nothing, a
// name for an address, a name for a place in a linker area that only the
// link fixes, or what is wrong with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "image/banked_image.h"

namespace dir80_host {

// The names a symbol file defines, as assemblers spell them: a letter, '_',
// '.', '$', '?' or '@', then those or digits.
constexpr bool is_symbol_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '$' ||
           c == '?' || c == '@';
}

constexpr bool is_symbol_name_char(char c) { return is_symbol_name_start(c) || (c >= '0' && c <= '9'); }

inline bool is_symbol_name(std::string_view text) {
    if (text.empty() || !is_symbol_name_start(text[0])) return false;
    for (const char c : text) {
        if (!is_symbol_name_char(c)) return false;
    }
    return true;
}

struct symbol_definition {
    std::string name;
    uint16_t address;
    bool function = false;  // the file says the name is a routine's
    bank_id bank = NO_BANK;  // "03:8123 name": an address in a switched bank
};

// An assembler's symbol whose value counts from the start of its module's
// part of an area (sdas's "R" symbols); the link's map or NoICE file says
// where that part lies.
struct relative_definition {
    std::string name;
    std::string area;
    uint32_t offset;
    bool function = false;
};

// A line that defines nothing: blank, or only a comment.
struct no_definition {};

// What is wrong with a line, as a message.
struct line_error {
    std::string message;
};

using symbol_line = std::variant<no_definition, symbol_definition, relative_definition, line_error>;

}  // namespace dir80_host
