// SPDX-License-Identifier: MIT
// Symbol names in assembler source that both pasmo and z80asm take as the
// same plain label: a letter or "_", then letters, digits, "_" or ".", and
// no word either assembler reserves (in any case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symbols/symbol_table.h"

namespace dir80_host {

bool is_assembler_name(std::string_view name);

struct left_out_symbol {
    symbol left_out;
    std::string reason;
};

struct assembler_symbols {
    symbol_table usable;                    // each name once, at its lowest address
    std::vector<left_out_symbol> left_out;  // names the source cannot define
};

// Splits the user's symbols into those the source can define and the rest:
// names that are not assembler names, and second definitions of a name.
assembler_symbols select_assembler_symbols(const symbol_table& user);

}  // namespace dir80_host
