// SPDX-License-Identifier: MIT
// sdcc's symbol files, each told by its first line: the linker's NoICE
// file (.noi: "DEF name value" lines), the linker's map (.map: its areas,
// each with the symbols placed in it) and the assembler's symbol table
// (.sym). Names are kept as written, with the compiler's leading
// underscore (_main). A symbol is a function where it lies in an area of
// code (_CODE, _HOME, _GSINIT, _GSFINAL, _HEADER) and, in a .sym, is global.
// Names the linker and the compiler make for themselves (s__CODE, l__CODE,
// .__.ABS., the debug records with a "$") name nothing. Where a listing
// printed in narrow columns may have cut a name, the entry is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "symbols/symbol_line.h"

namespace dir80_host {

// One definition, or one entry that cannot be read, with its line.
struct sdcc_entry {
    size_t line;            // from 1
    std::string_view text;  // the whole line
    symbol_line parsed;
};

// The entries of text, in order, or nothing when text is none of sdcc's
// files.
std::optional<std::vector<sdcc_entry>> read_sdcc_symbols(std::string_view text);

// A symbol of an assembler's .sym that counts from its module's part of an
// area, with the file and line it came from.
struct relative_symbol {
    relative_definition symbol;
    std::string file;
    std::string where;  // file:line
};

struct placed_symbols {
    std::vector<std::pair<symbol_definition, std::string>> definitions;  // with file:line
    std::vector<std::string> warnings;  // one line per file that holds symbols it cannot place
};

// Places the symbols of each file's area by a name that address_of knows
// (a global the link's .map or .noi gave): the area part starts that
// symbol's offset before its address, and every symbol of the part lies
// its own offset after that.
placed_symbols place_relative_symbols(
    const std::vector<relative_symbol>& symbols,
    const std::function<std::optional<uint16_t>(const std::string&)>& address_of);

}  // namespace dir80_host
