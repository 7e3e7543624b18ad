// SPDX-License-Identifier: MIT
// The instruction driver. An unprefixed opcode whose row (engine/
// opcode_rows.h) is regular is rendered from the row, with the byte column
// made from the bytes just read: a whole text here, inline, a row with an
// operand by a function for its shape. None goes through the handler
// table, whose target changes from one instruction to the next and so was
// mispredicted about once an instruction. Everything else (CB, ED, a DD or
// FD prefix, a restart under mtx) goes out of line through the handler
// table, with the annotations and the byte column after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_column.h"
#include "engine/opcode_rows.h"
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

using dir80_common::BYTE_COLUMN_WIDTH;

// The instructions at start whose first byte, opcode, has been read and
// whose row is not a whole text, each returning the length or 0 as drive
// does. Out of line, so that the whole texts, most instructions, need few
// registers. drive_byte: a row with one operand byte; drive_word: a row
// with an operand word; drive_rest: restarts, and through the handler
// table everything the rows leave to it. decoder is null before the first
// vodis_init, when every read is refused and drive_rest is never reached.
int drive_byte(uint16_t start, uint8_t opcode, char* text);
int drive_word(uint16_t start, uint8_t opcode, char* text);
int drive_rest(z80dis* decoder, uint16_t start, uint8_t opcode, char* text);

// The instruction at start, whose first byte has been read, through the
// handler table: one prefix, decode, the annotations, the byte column.
int drive_through_handlers(z80dis& decoder, uint16_t start, uint8_t first, char* text);

// A DD or FD prefix: notes it in the state and reads the opcode after it,
// advancing next. 0 when that byte cannot be read.
int take_prefix(z80dis& decoder, uint8_t& opcode, uint16_t& next);

// Writes the byte column into the first ten characters of text: "@", the
// digits of the first count bytes (1 to 4) packed in bytes, the first in the
// low eight bits, and blanks. The blanks are one move of eight that runs
// past the column, so the instruction text must be written after it.
inline void put_byte_column_before_text(char* text, uint32_t bytes, unsigned count) {
    text[0] = '@';
    for (unsigned i = 0; i < dir80_common::BYTE_COLUMN_BYTES; ++i)
        std::memcpy(text + 1 + 2 * i, HEX_PAIRS.digits + 2 * ((bytes >> (8 * i)) & 0xff), 2);
    std::memcpy(text + 1 + 2 * count, "        ", 8);
}

// The same for a line whose text is written already: the column is built
// aside and moved in whole.
inline void put_byte_column(char* text, uint32_t bytes, unsigned count) {
    char column[BYTE_COLUMN_WIDTH + 8];
    put_byte_column_before_text(column, bytes, count);
    std::memcpy(text, column, BYTE_COLUMN_WIDTH);
}

// Renders the instruction at start into text and returns its length in
// bytes, or 0 when the host refused one of them. decoder is read only for an
// instruction that needs the handler table, so that the common path does
// not carry it.
inline int drive(z80dis* const& decoder, uint16_t start, char* text) {
    uint8_t opcode;
    if (!read_byte(start, &opcode)) return 0;
    const opcode_row& row = UNPREFIXED_ROWS[opcode];
    // Laid out as the straight path: most instructions, and all of a mostly
    // blank ROM's nops, are whole texts.
    if (__builtin_expect(row.kind == NO_OPERAND, 1)) {
        const bool column = opt_op != 0;
        put_whole_row(text + (column ? BYTE_COLUMN_WIDTH : 0), row);
        // Laid out for the lean options, which have the least time to spare.
        if (__builtin_expect(column, 0)) {
            // One byte's digits and seven blanks, in moves that stop at the text.
            text[0] = '@';
            std::memcpy(text + 1, HEX_PAIRS.digits + 2 * opcode, 2);
            std::memcpy(text + 3, "    ", 4);
            std::memcpy(text + 6, "    ", 4);
        }
        return 1;
    }
    // Two comparisons, by the order of the kinds.
    if (row.kind <= RELATIVE) return drive_byte(start, opcode, text);
    if (row.kind <= LOADED_WORD) return drive_word(start, opcode, text);
    return drive_rest(decoder, start, opcode, text);
}

}  // namespace dir80
