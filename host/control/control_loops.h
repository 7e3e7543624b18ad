// SPDX-License-Identifier: MIT
// The L directives of a control file, carried out: every block, sub-block
// and comment at the address it has once the loops have copied them. Each
// loop finds what lies in its range through an index by address, so the
// work stays linear in what the loops make; what they make is capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/control_file.h"

namespace dir80_host {

// One directive of the file at one address: as written (copied_by 0), or
// a copy that the loop on line copied_by made.
struct expanded_item {
    uint32_t index;  // into the file's list of its kind
    uint16_t address;
    size_t copied_by;
};

struct control_expansion {
    std::vector<expanded_item> blocks;      // into control_file::blocks
    std::vector<expanded_item> sub_blocks;  // into control_file::sub_blocks
    std::vector<expanded_item> comments;    // into control_file::comments
    // Index lookups and copies made: a test's measure of the work.
    size_t work = 0;
};

// Past this many directives in all, copies made or tried (a copy onto an
// address that has one of its kind is tried and left), a loop is refused;
// so is one that copies more than this much comment text in all.
constexpr size_t MAX_EXPANDED_DIRECTIVES = 1'000'000;
constexpr size_t MAX_COPIED_TEXT = size_t{16} << 20;

// Carries out file's loops in the file's order, each over everything
// written or copied before it. A copy does not replace a directive of its
// kind already at its address. Throws input_error for the loop that passes
// limit or text_limit, and for a copy that would run past 0xffff, naming
// the line it was copied from and the loop's.
control_expansion expand_loops(const control_file& file,
                               size_t limit = MAX_EXPANDED_DIRECTIVES,
                               size_t text_limit = MAX_COPIED_TEXT);

}  // namespace dir80_host
