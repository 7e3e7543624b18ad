// SPDX-License-Identifier: MIT
// A bank's part of a code map: the per-address facts of its slot alone and
// the references and remarks about it, so that a banked program keeps for
// each bank as much as the bank holds rather than a whole 64 KiB map.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/code_map.h"

namespace dir80_host {

struct slot_map {
    uint32_t first = 0;
    uint32_t size = 0;
    std::vector<byte_role> roles;
    std::vector<uint16_t> lengths;
    std::vector<code_origin> origins;
    std::vector<guess_rule> rules;
    // The map's lists, as they were, but for the references to elsewhere
    // (which no line of the slot shows).
    code_map lists{code_map::lists_only{}};
};

// The slot [first, first + size) of map, which it takes apart.
slot_map cut_map(code_map map, uint32_t first, uint32_t size);

// A whole map again, with the slot's facts at their addresses.
code_map whole_map(const slot_map& part);

}  // namespace dir80_host
