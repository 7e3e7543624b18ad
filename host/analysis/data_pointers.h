// SPDX-License-Identifier: MIT
// Routines that only a record of mixed data names: an interpreter's syntax
// tables hold class bytes and the address of each command's routine, which
// the interpreter fetches through a pointer it keeps in memory. Such a
// routine sits unreached right after the end of another path, and its
// address stands in the data as a word, beside other such words.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

// Two words this close (their first bytes) make a record of addresses.
constexpr uint32_t POINTER_NEIGHBOURHOOD = 8;

struct data_pointer {
    uint16_t at;      // the word
    uint16_t target;  // where unreached code starts
};

struct pointer_probe {
    // Per address: the byte is loaded data that nothing has taken.
    std::vector<bool> free;
    // Unreached code may start here: free, right after an instruction that
    // ends its path, and the run from here looks like code.
    std::function<bool(uint16_t)> routine_start;
};

// Every word of free data whose value is a routine start, where another
// such word stands within POINTER_NEIGHBOURHOOD bytes of it, in ascending
// order. A word is never one whose bytes it names itself.
std::vector<data_pointer> find_data_pointers(const memory_image& image, const pointer_probe& probe);

}  // namespace dir80_host
