// SPDX-License-Identifier: MIT
// Routines that only a record of mixed data names: an interpreter's syntax
// tables hold class bytes and the address of each command's routine, which
// the interpreter fetches through a pointer it keeps in memory. Such a
// routine sits unreached right after the end of another path, and its
// address stands in the data as a word, beside other such words.
#pragma once

#include <cstdint>
#include <vector>

namespace dir80_host {

// Two words this close (their first bytes) make a record of addresses.
constexpr uint32_t POINTER_NEIGHBOURHOOD = 8;

struct data_pointer {
    uint16_t at;      // the word
    uint16_t target;  // where unreached code starts
};

// Of the candidate words (each naming a routine start, in any order), those
// that another candidate stands within POINTER_NEIGHBOURHOOD bytes of, and
// not over it, ascending.
std::vector<data_pointer> close_pointers(std::vector<data_pointer> candidates);

}  // namespace dir80_host
