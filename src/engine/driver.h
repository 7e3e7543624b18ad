// The instruction driver: the first byte, one prefix, the dispatch, then the
// annotations and the byte column in front. Inline, so that
// vodis_disassemble runs it without a call through the decoder's virtual
// disassemble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

constexpr size_t BYTE_COLUMN_WIDTH = 10;
constexpr int BYTE_COLUMN_MAX_BYTES = 4;
constexpr uint8_t ANNOTATED = ST_ILL_PREFIX | ST_ILL_SHIFT | ST_LONG_FORM;

// Appends the annotation of each of these state bits to the text. Out of
// line: few instructions have one.
void append_annotations(uint8_t state, char* text);

// "@" and the instruction's first bytes, read again, padded to ten
// characters. Built aside so that a refused read leaves the buffer's first
// characters as they were.
inline int write_byte_column(uint16_t start, uint16_t end, char* text) {
    char column[BYTE_COLUMN_WIDTH];
    std::memset(column, ' ', sizeof column);
    column[0] = '@';
    text_writer out(column + 1);
    const uint16_t length = static_cast<uint16_t>(end - start);
    for (int i = 0; i < BYTE_COLUMN_MAX_BYTES && i < length; ++i) {
        uint8_t value;
        if (!read_byte(static_cast<uint16_t>(start + i), &value)) return 0;
        out.digits8(value);
    }
    std::memcpy(text, column, sizeof column);
    return 1;
}

inline int drive(z80dis& decoder, uint16_t* cursor, char* text) {
    const uint16_t start = *cursor;
    uint8_t opcode;
    if (!read_byte(start, &opcode)) return 0;
    decoder.state = 0;
    uint16_t next = static_cast<uint16_t>(start + 1);
    // One prefix only: a DD or FD after it is an opcode, and renders as data.
    if (opcode == 0xdd || opcode == 0xfd) {
        decoder.state = opcode == 0xdd ? ST_IX : ST_IY;
        if (!read_byte(next++, &opcode)) return 0;
    }
    *cursor = next;
    char* instruction = opt_op ? text + BYTE_COLUMN_WIDTH : text;
    if (!decoder.decode(opcode, cursor, instruction)) return 0;

    // One test for the plain line that the common options ask for.
    if (opt_ill | opt_op) {
        if (opt_ill && (decoder.state & ANNOTATED)) append_annotations(decoder.state, instruction);
        if (opt_op && !write_byte_column(start, *cursor, text)) return 0;
    }
    return 1;
}

}  // namespace dir80
