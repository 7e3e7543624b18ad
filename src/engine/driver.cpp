// SPDX-License-Identifier: MIT
// The decoder's construction, its disassemble operation (engine/driver.h),
// and the road of the instructions that the rows leave to the handler
// table: the prefix, the handler, the annotations and the byte column.
#include "engine/driver.h"

#include <cstring>

#include "engine/opcode_rows.h"
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

constexpr uint8_t ANNOTATED = ST_ILL_PREFIX | ST_ILL_SHIFT | ST_LONG_FORM;

// Only CB and ED instructions set annotation bits, so this runs rarely.
[[gnu::noinline]] void append_annotations(uint8_t state, char* text) {
    char* end = text + std::strlen(text);
    text_writer out(end);
    if (state & ST_ILL_PREFIX) out.put(" illegal-ix/iy-prefix");
    if (state & ST_ILL_SHIFT) out.put(" illegal-shift/rotate-op");
    if (state & ST_LONG_FORM) out.put(" long-form");
    out.end();
}

}  // namespace

int take_prefix(z80dis& decoder, uint8_t& opcode, uint16_t& next) {
    decoder.state = opcode == 0xdd ? ST_IX : ST_IY;
    return fetch_byte(next, &opcode);
}

int drive_byte(uint16_t start, uint8_t opcode, char* text) {
    const opcode_row& row = UNPREFIXED_ROWS[opcode];
    uint8_t n;
    if (!read_byte(static_cast<uint16_t>(start + 1), &n)) return 0;
    char* line = text;
    if (opt_op) {
        put_byte_column_before_text(text, opcode | static_cast<uint32_t>(n) << 8, 2);
        line += BYTE_COLUMN_WIDTH;
    }
    text_writer out(line);
    out.put_8_to_16(row.text, row.length);
    if (row.kind == RELATIVE) {
        // Relative to the next instruction; wraps at 64 KiB.
        out = put_address(out, static_cast<uint16_t>(start + 2 + static_cast<int8_t>(n)));
    } else {
        out.hex8(n);
        if (row.kind == IMMEDIATE_BYTE)
            out.char_comment(n);
        else
            out.put_up_to_4(row.after, row.after_length);
    }
    out.end();
    return 2;
}

int drive_word(uint16_t start, uint8_t opcode, char* text) {
    const opcode_row& row = UNPREFIXED_ROWS[opcode];
    uint16_t nn;
    if (!read_word(static_cast<uint16_t>(start + 1), &nn)) return 0;
    char* line = text;
    if (opt_op) {
        put_byte_column_before_text(text, opcode | static_cast<uint32_t>(nn) << 8, 3);
        line += BYTE_COLUMN_WIDTH;
    }
    text_writer out(line);
    out.put_8_to_16(row.text, row.length);
    if (row.kind == IMMEDIATE_WORD) {
        out.hex16(nn);
        out = put_symbol_note(out, nn);
    } else {
        out = put_address(out, nn);
        out.put_up_to_4(row.after, row.after_length);
        if (row.kind == LOADED_BYTE) out = put_stored_byte_comment(out, nn);
        if (row.kind == LOADED_WORD) out = put_stored_word_comment(out, nn);
    }
    out.end();
    return 3;
}

int drive_rest(z80dis* decoder, uint16_t start, uint8_t opcode, char* text) {
    const opcode_row& row = UNPREFIXED_ROWS[opcode];
    if (row.kind == RESTART && !opt_mtx) {
        char* line = text;
        if (opt_op) {
            put_byte_column_before_text(text, opcode, 1);
            line += BYTE_COLUMN_WIDTH;
        }
        put_whole_row(line, row);
        return 1;
    }
    return drive_through_handlers(*decoder, start, opcode, text);
}

int drive_through_handlers(z80dis& decoder, uint16_t start, uint8_t first, char* text) {
    begin_fetching(start, first);
    decoder.state = 0;
    uint8_t opcode = first;
    uint16_t cursor = static_cast<uint16_t>(start + 1);
    // One prefix only: a DD or FD after it is an opcode, and renders as data.
    if ((opcode == 0xdd || opcode == 0xfd) && !take_prefix(decoder, opcode, cursor)) return 0;
    char* const line = opt_op ? text + BYTE_COLUMN_WIDTH : text;
    if (!decoder.decode(opcode, &cursor, line)) return 0;
    if (opt_ill && (decoder.state & ANNOTATED)) append_annotations(decoder.state, line);
    const unsigned length = static_cast<uint16_t>(cursor - start);
    if (opt_op) {
        uint32_t bytes = 0;
        for (unsigned i = 0; i < dir80_common::BYTE_COLUMN_BYTES; ++i)
            bytes |= static_cast<uint32_t>(fetched.bytes[i]) << (8 * i);
        put_byte_column(
            text, bytes,
            length < dir80_common::BYTE_COLUMN_BYTES ? length : dir80_common::BYTE_COLUMN_BYTES);
    }
    return static_cast<int>(length);
}

z80dis::z80dis() { build_handlers(); }

int z80dis::disassemble(uint16_t* cursor, char* text) {
    z80dis* const self = this;
    const int length = drive(self, *cursor, text);
    if (length == 0) return 0;
    *cursor = static_cast<uint16_t>(*cursor + length);
    return 1;
}

}  // namespace dir80
