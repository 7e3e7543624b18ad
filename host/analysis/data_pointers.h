// SPDX-License-Identifier: MIT
// Routines that only a record of mixed data names: an interpreter's syntax
// tables hold class bytes and the address of each command's routine, which
// the interpreter fetches through a pointer it keeps in memory. Such a
// routine sits unreached right after the end of another path, and its
// address stands in the data as a word, beside other such words.
#pragma once

#include <cstdint>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

// Two words this close (their first bytes) make a record of addresses.
constexpr uint32_t POINTER_NEIGHBOURHOOD = 8;

struct data_pointer {
    uint16_t at;      // the word
    uint16_t target;  // where unreached code starts
};

// Where each little-endian word of the image stands, by its value: built
// once, so that finding the words that name an address costs what they are.
class word_index {
public:
    explicit word_index(const memory_image& image);
    // The first bytes of the loaded words whose value is value, ascending.
    const uint16_t* begin(uint16_t value) const { return positions_.data() + first_[value]; }
    const uint16_t* end(uint16_t value) const { return positions_.data() + first_[value + 1u]; }

private:
    std::vector<uint32_t> first_;      // per value: its first position's index; one past the last
    std::vector<uint16_t> positions_;  // grouped by value
};

// Of the candidate words (each naming a routine start, in any order), those
// that another candidate stands within POINTER_NEIGHBOURHOOD bytes of, and
// not over it, ascending.
std::vector<data_pointer> close_pointers(std::vector<data_pointer> candidates);

}  // namespace dir80_host
