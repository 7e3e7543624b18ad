// SPDX-License-Identifier: MIT
#include "control/block_letters.h"

namespace dir80_host {

namespace {

// The bits of word at or below bit, and at or above it.
uint64_t up_to(uint64_t word, uint32_t bit) {
    return bit == 63 ? word : word & ((uint64_t{2} << bit) - 1);
}
uint64_t from(uint64_t word, uint32_t bit) { return word & ~((uint64_t{1} << bit) - 1); }

uint32_t highest(uint64_t word) { return 63 - static_cast<uint32_t>(__builtin_clzll(word)); }
uint32_t lowest(uint64_t word) { return static_cast<uint32_t>(__builtin_ctzll(word)); }

}  // namespace

void block_letters::set(uint32_t address, char letter) {
    letters_[address] = letter;
    words_[address / BITS] |= uint64_t{1} << (address % BITS);
    summary_[address / BITS / BITS] |= uint64_t{1} << (address / BITS % BITS);
}

char block_letters::in_force(uint32_t address) const {
    const uint32_t word = address / BITS;
    if (const uint64_t bits = up_to(words_[word], address % BITS))
        return letters_[word * BITS + highest(bits)];
    // The last word before with a start in it, through the summary.
    for (uint32_t group = word / BITS + 1; group-- > 0;) {
        const uint64_t used = group == word / BITS
                                  ? (word % BITS == 0 ? 0 : up_to(summary_[group], word % BITS - 1))
                                  : summary_[group];
        if (used == 0) continue;
        const uint32_t found = group * BITS + highest(used);
        return letters_[found * BITS + highest(words_[found])];
    }
    return 0;
}

std::optional<uint32_t> block_letters::first_from(uint32_t address) const {
    if (address >= SIZE) return std::nullopt;
    const uint32_t word = address / BITS;
    if (const uint64_t bits = from(words_[word], address % BITS)) return word * BITS + lowest(bits);
    for (uint32_t group = word / BITS; group < SIZE / BITS / BITS; ++group) {
        const uint64_t used =
            group == word / BITS
                ? (word % BITS == BITS - 1 ? 0 : from(summary_[group], word % BITS + 1))
                : summary_[group];
        if (used == 0) continue;
        const uint32_t found = group * BITS + lowest(used);
        return found * BITS + lowest(words_[found]);
    }
    return std::nullopt;
}

}  // namespace dir80_host
