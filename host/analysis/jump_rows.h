// SPDX-License-Identifier: MIT
// Jump tables: rows of `jp nn` in step, the way ROMs publish their entry
// points (a BIOS's jump block, a driver's vectors). Nothing in the image
// calls them, so tracing alone never finds them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

// The shortest row taken for a jump table: one or two `jp nn` among data
// happen by chance, three in step hardly.
constexpr uint32_t MIN_JUMP_ROW = 3;

struct jump_row {
    uint16_t first;    // the first entry's jp
    uint32_t entries;
    uint32_t step;     // 3, or 4 where each jp is padded with one byte
};

// Every row of at least MIN_JUMP_ROW entries, in ascending order. An entry
// is a jp opcode (0xc3) whose bytes are all free and whose target may be
// code. Entries follow each other directly, or each with one byte of
// padding that is the same throughout the row (MSX BIOS's jp nn; nop at
// 0x0008). A row's targets must name at least two places (a fill of 0xc3,
// or stubs that all jump to one reset, is no table) and none may fall
// inside the row other than at an entry. Of rows that overlap, the first
// stands, and at one address the closer step.
std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code);

}  // namespace dir80_host
