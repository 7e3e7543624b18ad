// SPDX-License-Identifier: MIT
// Label files as Z80 toolchains write them: pasmo's "name EQU 04000H",
// z80asm's "name: equ $4000", sjasmplus's "name: EQU 0x00004000", openMSX's
// "name: equ 4000h" or "#4000", z88dk's map lines "name = $4000 ; ...", and
// plain pairs "4000 name" or "name 4000", whose bare address is hexadecimal.
// Other values take the number forms of numbers.h. Blank lines and ";"
// comments are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "symbols/symbol_table.h"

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

// Reads symbol files one after another into one table. A name defined
// again with the same value is taken once; with another value, the first
// definition stands and a warning names both places.
class symbol_file_reader {
public:
    explicit symbol_file_reader(symbol_table& table) : table_(table) {}

    // Adds the definitions of text, the content of file. Throws input_error
    // naming file and line for the first bad line.
    void read(std::string_view text, const std::string& file);

private:
    // Where a name was first defined, as numbers: the text of a place is
    // made only for a message.
    struct first_definition {
        std::string name;
        size_t hash;
        uint16_t address;
        uint32_t file;  // into files_
        size_t line;
    };
    std::string place(uint32_t file, size_t line) const;
    // The first definition of name, or null when there is none yet.
    const first_definition* find(std::string_view name, size_t hash) const;
    void remember(first_definition definition);
    // Room for count more names without growing the slots.
    void make_room(size_t count);

    symbol_table& table_;
    std::vector<std::string> files_;
    // Every name defined, and an open-addressing index over them: a slot
    // holds an index into defined_ plus one, or 0 when it is free. A table of
    // its own rather than a node for each of tens of thousands of names.
    std::vector<first_definition> defined_;
    std::vector<uint32_t> slots_;
};

// One file into table: symbol_file_reader(table).read(text, file).
void load_symbols(std::string_view text, const std::string& file, symbol_table& table);

}  // namespace dir80_host
