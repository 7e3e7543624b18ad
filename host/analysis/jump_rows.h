// SPDX-License-Identifier: MIT
// Jump tables: rows of `jp nn` in step, the way ROMs publish their entry
// points (a BIOS's jump block, a driver's vectors), and rows of equal-sized
// stubs that end in one (`ei; jp nn`, as MSX's SUB-ROM has them). Nothing in
// the image may call them, so tracing alone never finds them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

// The shortest row taken for a jump table: one or two `jp nn` among data
// happen by chance, three in step hardly.
constexpr uint32_t MIN_JUMP_ROW = 3;

// The longest stub: up to three bytes of instructions before its jp.
constexpr uint32_t MAX_STUB = 6;

struct jump_row {
    uint16_t first;  // the first entry: its stub's first byte
    uint32_t entries;
    uint32_t step;         // 3, or more where each entry is a stub or is padded
    uint32_t jump_at = 0;  // where in each entry its jp stands: 0, or the stub's length before it
};

// What the caller knows of the bytes.
struct row_probe {
    // Nothing has taken the byte.
    std::function<bool(uint16_t)> free;
    // The address may be code (a row's targets).
    std::function<bool(uint16_t)> may_be_code;
    // A jp nn is decoded at the address already: an entry of a row like
    // any other, so that code found elsewhere never splits a row.
    std::function<bool(uint16_t)> decoded_jump;
    // [address, address+length) are instructions that go on to the next
    // (no jump, call, return or halt) and end exactly there, free or
    // decoded so already. None: rows of stubs are not looked for.
    std::function<bool(uint16_t, uint32_t)> straight;
    // Where the image holds 0xc3, ascending, when the caller keeps that
    // list; none: the image is searched.
    const std::vector<uint16_t>* jump_opcodes = nullptr;
};

// Every row of at least MIN_JUMP_ROW entries, in ascending order. An entry
// is a jp opcode (0xc3) whose bytes are free or that is decoded already,
// and whose target may be code. Entries follow each other directly, each
// with one byte of padding that is the same throughout the row (MSX BIOS's
// jp nn; nop at 0x0008), or each as a stub: instructions of the same
// length in every entry before its jp (ei; jp nn), not only nops. A row's
// targets or stubs must differ (a fill of 0xc3, or stubs that all jump to
// one reset, is no table) and no target may fall inside the row other than
// at an entry or its jp. Of rows that overlap, the one of more entries
// stands; of equal ones the first, and at one address the closer step.
std::vector<jump_row> find_jump_rows(const memory_image& image, const row_probe& probe);

// The same with no entry decoded yet and no stubs.
std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code);

}  // namespace dir80_host
