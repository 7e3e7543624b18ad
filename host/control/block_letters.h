// SPDX-License-Identifier: MIT
// The letter of each block by address, and the block in force at an
// address (the last start not above it) or the first start from one, each
// found in a few word operations through a two-level bitmap: a control file
// of many thousand blocks needs no tree of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace dir80_host {

class block_letters {
public:
    void set(uint32_t address, char letter);
    // The letter of the block that starts at address, 0 where none does.
    char at(uint32_t address) const { return letters_[address]; }
    // The letter of the block in force at address, 0 where none is.
    char in_force(uint32_t address) const;
    // The first start at or after address.
    std::optional<uint32_t> first_from(uint32_t address) const;

private:
    static constexpr uint32_t SIZE = 0x10000;
    static constexpr uint32_t BITS = 64;
    std::vector<char> letters_ = std::vector<char>(SIZE, 0);
    std::array<uint64_t, SIZE / BITS> words_{};           // a start in the word's addresses
    std::array<uint64_t, SIZE / BITS / BITS> summary_{};  // a word with a start in it
};

}  // namespace dir80_host
