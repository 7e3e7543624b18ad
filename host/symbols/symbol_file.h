// SPDX-License-Identifier: MIT
// Label files as Z80 toolchains write them: pasmo's "name EQU 04000H",
// z80asm's "name: equ $4000", sjasmplus's "name: EQU 0x00004000", openMSX's
// "name: equ 4000h" or "#4000", z88dk's map lines "name = $4000 ; ...", and
// plain pairs "4000 name" or "name 4000", whose bare address is hexadecimal.
// Other values take the number forms of numbers.h. Blank lines and ";"
// comments are skipped. sdcc's files (.noi, .map, .sym) are told by their
// first line and read as sdcc_symbols.h says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/sdcc_symbols.h"
#include "symbols/symbol_line.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

symbol_line parse_symbol_line(std::string_view line);

// A name for an address of a switched bank.
struct banked_symbol {
    bank_id bank;
    symbol named;
};

// Reads symbol files one after another into one table. A name defined
// again with the same value is taken once; with another value, the first
// definition stands and a warning names both places.
class symbol_file_reader {
public:
    explicit symbol_file_reader(symbol_table& table) : table_(table) {}

    // Names with a bank go to banked; without it (an image without banks)
    // they are left out, with one warning that counts them.
    void keep_banked(std::vector<banked_symbol>* banked) { banked_ = banked; }

    // Adds the definitions of text, the content of file. Lines it cannot
    // read are skipped, with one warning that counts them and names the
    // first; a file of which no line defines anything, though some are
    // meant to, throws input_error naming file and line of the first.
    void read(std::string_view text, const std::string& file);

    // Once every file is read: places the symbols that count from their
    // area (an assembler's .sym) by the link's symbols read along (its .map
    // or .noi), with a warning for those it cannot place.
    void finish();

    // The addresses of the symbols the files call routines, in the order
    // read: sdcc's global functions.
    const std::vector<uint16_t>& functions() const { return functions_; }

private:
    // Where a name was first defined, as numbers: the name lies in names_,
    // and the text of a place is made only for a message.
    struct first_definition {
        uint32_t name_start;
        uint16_t name_length;
        uint16_t address;
        uint32_t file;  // into files_
        uint32_t line;  // a file dir80 reads has fewer lines
    };
    // A slot of the index: the definition's place in defined_ plus one, or 0
    // when the slot is free, and the name's hash, so that a search compares
    // names only where hashes agree and otherwise never leaves the slots.
    struct slot {
        uint32_t definition;
        uint32_t hash;
    };
    struct skipped_lines {
        size_t count = 0;
        size_t last_line = 0;
        size_t first_line = 0;
        std::string first_text;
        std::string first_message;
    };
    void take(const symbol_line& parsed, std::string_view line, uint32_t file, size_t line_number,
              skipped_lines& skipped, size_t& defined);
    void define(std::string_view name, uint16_t address, bool function, bank_id bank, uint32_t file,
                size_t line);
    // The same with the name's hash already made.
    void define(std::string_view name, size_t hash, uint16_t address, bool function, bank_id bank,
                uint32_t file, size_t line);
    // Asks for the slot where a search for hash starts to be read into the
    // cache; the index must have room.
    void fetch_slot_ahead(size_t hash) const;
    std::string place(uint32_t file, size_t line) const;
    // The first definition of name, or null when there is none yet.
    const first_definition* find(std::string_view name, size_t hash) const;
    void remember(first_definition definition, size_t hash);
    // Room for count more names without growing the slots.
    void make_room(size_t count);

    symbol_table& table_;
    std::vector<std::string> files_;
    // Every name defined, and an open-addressing index over them: a slot
    // holds an index into defined_ plus one, or 0 when it is free. A table of
    // its own rather than a node for each of tens of thousands of names.
    std::vector<first_definition> defined_;
    std::string names_;  // the names of defined_, one after another
    std::vector<slot> slots_;
    std::vector<uint16_t> functions_;
    std::vector<relative_symbol> pending_;
    std::vector<banked_symbol>* banked_ = nullptr;
    size_t banked_left_out_ = 0;
    std::string first_banked_left_out_;
};

// One file into table: a reader's read(text, file) and finish().
void load_symbols(std::string_view text, const std::string& file, symbol_table& table);

}  // namespace dir80_host
