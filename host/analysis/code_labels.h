// SPDX-License-Identifier: MIT
// Names for the places code goes to, where the user's symbols name none:
// "call_4000" for a call or restart target, "jump_4000" for a jump target
// (and for code that an address table, a pushed return address or a jump
// through a register reaches), "table_4000" for an address table and, on
// request, "data_4000" for a value that a register-pair load loads.
#pragma once

#include <vector>

#include "analysis/code_map.h"
#include "image/memory_image.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// Labels every loaded code reference target of map that starts an
// instruction, and with data_labels every loaded data reference that is not
// inside one, unless a symbol of user stands exactly there. A name that user
// already holds gets a suffix ("_2", "_3", ...), so no name is defined twice.
// The image of a bank's view names its addresses with the bank, as
// "call_03_8123", so that no two banks make the same name.
symbol_table make_labels(const code_map& map, const memory_image& image, const symbol_table& user,
                         bool data_labels, bank_id bank = NO_BANK);

// The user's symbols and the labels together, ordered by address; at one
// address the user's come first.
std::vector<symbol> labels_by_address(const symbol_table& user, const symbol_table& labels);

}  // namespace dir80_host
