// SPDX-License-Identifier: MIT
// The instruction driver: the first byte, one prefix, the dispatch, then the
// annotations and the byte column in front. Its common path is inline, so
// that vodis_disassemble runs it without a call through the decoder's
// virtual disassemble; a prefix and the finishing of a line, which fewer
// instructions and options need, are out of line and keep the common path
// short.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_column.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

using dir80_common::BYTE_COLUMN_WIDTH;

// A DD or FD prefix: notes it in the state and reads the opcode after it,
// advancing next. 0 when that byte cannot be read.
int take_prefix(z80dis& decoder, uint8_t& opcode, uint16_t& next);

// The annotations and the byte column, as opt_ill and opt_op ask; 0 when a
// byte of the column cannot be read.
int finish_line(uint8_t state, uint16_t start, uint16_t end, char* text);

inline int drive(z80dis& decoder, uint16_t* cursor, char* text) {
    const uint16_t start = *cursor;
    uint8_t opcode;
    if (!read_byte(start, &opcode)) return 0;
    decoder.state = 0;
    uint16_t next = static_cast<uint16_t>(start + 1);
    // One prefix only: a DD or FD after it is an opcode, and renders as data.
    if ((opcode == 0xdd || opcode == 0xfd) && !take_prefix(decoder, opcode, next)) return 0;
    *cursor = next;
    if (!decoder.decode(opcode, cursor, opt_op ? text + BYTE_COLUMN_WIDTH : text)) return 0;
    if (opt_ill | opt_op) return finish_line(decoder.state, start, *cursor, text);
    return 1;
}

}  // namespace dir80
