// SPDX-License-Identifier: MIT
// The directives of a control file by address, for its loops: each address
// lists the directives there in the order they were made, and a two-level
// bitmap of the addresses that hold any finds those in a range in time
// proportional to what it finds, however large the range or the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dir80_host {

class directive_index {
public:
    static constexpr uint32_t ADDRESSES = 0x10000;

    // A directive: which list of the reader's it is in, and where.
    struct directive {
        uint8_t kind;
        uint32_t index;
    };

    directive_index() : first_(ADDRESSES, NONE), last_(ADDRESSES, NONE) {}

    void add(uint16_t address, directive d) {
        const auto slot = static_cast<uint32_t>(entries_.size());
        entries_.push_back({d, NONE});
        if (first_[address] == NONE) {
            first_[address] = slot;
            words_[address >> 6] |= uint64_t{1} << (address & 63);
            summary_[address >> 12] |= uint64_t{1} << (address >> 6 & 63);
        } else {
            entries_[last_[address]].next = slot;
        }
        last_[address] = slot;
    }

    // Appends to found each directive at first..end-1, in address order,
    // adding the steps it took to work.
    void find(uint32_t first, uint32_t end, std::vector<directive>& found, size_t& work) const {
        for (uint32_t address = next_used(first, work); address < end;
             address = next_used(address + 1, work)) {
            for (uint32_t slot = first_[address]; slot != NONE; slot = entries_[slot].next) {
                found.push_back(entries_[slot].d);
                ++work;
            }
        }
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr uint32_t WORDS = ADDRESSES / 64;

    // The first address from on that holds a directive, or ADDRESSES.
    uint32_t next_used(uint32_t from, size_t& work) const {
        if (from >= ADDRESSES) return ADDRESSES;
        ++work;
        const uint32_t word = from >> 6;
        const uint64_t here = words_[word] & (~uint64_t{0} << (from & 63));
        if (here != 0) return word * 64 + static_cast<uint32_t>(__builtin_ctzll(here));
        for (uint32_t next = word + 1; next < WORDS; next = (next | 63) + 1) {
            ++work;
            const uint64_t words = summary_[next >> 6] & (~uint64_t{0} << (next & 63));
            if (words == 0) continue;
            const uint32_t used = (next & ~63u) + static_cast<uint32_t>(__builtin_ctzll(words));
            return used * 64 + static_cast<uint32_t>(__builtin_ctzll(words_[used]));
        }
        return ADDRESSES;
    }

    struct entry {
        directive d;
        uint32_t next;  // the next directive at the same address, or NONE
    };
    std::vector<entry> entries_;
    std::vector<uint32_t> first_;  // per address: its first entry, or NONE
    std::vector<uint32_t> last_;
    std::array<uint64_t, WORDS> words_{};         // a bit per address that holds any
    std::array<uint64_t, WORDS / 64> summary_{};  // a bit per word of words_ that is not 0
};

}  // namespace dir80_host
