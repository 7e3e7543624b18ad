// Label files as Z80 assemblers write them: pasmo's "name EQU 04000H",
// z80asm's "name: equ $4000", and "name = value", with the number forms of
// numbers.h. Blank lines and ";" comments are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "symbol_table.h"

namespace dir80_host {

struct symbol_definition {
    std::string name;
    uint16_t address;
};

// A line that defines nothing: blank, or only a comment.
struct no_definition {};

// What is wrong with a line, as a message.
struct line_error {
    std::string message;
};

using symbol_line = std::variant<no_definition, symbol_definition, line_error>;

symbol_line parse_symbol_line(std::string_view line);

// Adds the definitions of text, the content of file, to table. Throws
// input_error naming file and line for the first bad line.
void load_symbols(std::string_view text, const std::string& file, symbol_table& table);

}  // namespace dir80_host
