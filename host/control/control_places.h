// SPDX-License-Identifier: MIT
// Where a line about an address belongs among the lines of a control file:
// in the entry of the block that holds the address (the block's line and
// the lines after it up to the next block's), after the last of them about
// an address not above it. End comments and comment lines of the file are
// passed over, so that what is added stays among its own kind.
#pragma once

#include <cstdint>
#include <vector>

#include "control/control_file.h"

namespace dir80_host {

// The directive after which a line about address goes; line 0 (before
// every line) when no block holds the address.
file_place place_after(const control_file& file, uint32_t address);

// The same for many addresses at once, each a line about that address.
class line_placer {
public:
    explicit line_placer(const control_file& file);
    file_place after(uint32_t address) const;

private:
    struct placed {
        file_place place;
        uint32_t address;
        bool block;
    };
    std::vector<placed> lines_;  // in the file's order
    // Blocks as (address, index into lines_), by address; at one address
    // the last written holds. Indexes are 32 bits, as a file's lines are.
    std::vector<std::pair<uint32_t, uint32_t>> blocks_;
    // Each block's entry as (address, the latest line index among those up
    // to that address), by address; a block's part runs from
    // entry_of_block_ to entry_end_.
    std::vector<std::pair<uint32_t, uint32_t>> entries_;
    std::vector<uint32_t> entry_of_block_;
    std::vector<uint32_t> entry_end_;
};

}  // namespace dir80_host
