// SPDX-License-Identifier: MIT
// What a label line says about its address: who refers to it ("called from
// 0x4009, 0x4014; loaded at 0x4003") and, where a guess made code of it,
// which guess.
#pragma once

#include <vector>

#include "analysis/code_map.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// At most this many addresses of one kind are named; "and N more" follows.
constexpr size_t MAX_NAMED_REFERENCES = 8;

// One comment for each address that map refers to or guessed code at,
// ordered by address. The references of each kind are named in address
// order, each once; where they stand, a guess is told as "guess: code",
// and with_references false keeps the guesses alone, each with its reason.
std::vector<address_note> label_comments(const code_map& map, bool with_references);

// The same for the addresses that labels (ordered by address) name only:
// the comments that label lines can show.
std::vector<address_note> label_comments(const code_map& map, bool with_references,
                                         const std::vector<symbol>& labels);

}  // namespace dir80_host
