// SPDX-License-Identifier: MIT
// The names an input format gives (a snapshot's PC, a cartridge's INIT, the
// CP/M BDOS), added to the user's symbols.
#pragma once

#include <vector>

#include "inputs/loaded_program.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// Adds each label of program's entries and named addresses to symbols,
// after the user's: an address the user named keeps that name alone, and a
// name the user gave elsewhere is not used twice.
void add_program_labels(const loaded_program& program, symbol_table& symbols);

// Adds names to symbols in the same way, after everything symbols holds.
void add_named_addresses(const std::vector<named_address>& names, symbol_table& symbols);

}  // namespace dir80_host
