// SPDX-License-Identifier: MIT
// Jump tables: rows of `jp nn` at three-byte steps, the way ROMs publish
// their entry points (a BIOS's jump block, a driver's vectors). Nothing in
// the image calls them, so tracing alone never finds them.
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
    uint32_t entries;  // three bytes each
};

// Every row of at least MIN_JUMP_ROW entries in ascending order. An entry
// is a jp opcode (0xc3) whose three bytes are all free and whose target may
// be code. A row's targets must name at least two places (a fill of 0xc3,
// or stubs that all jump to one reset, is no table) and none may fall
// between two of its entries' starts.
std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code);

}  // namespace dir80_host
