// SPDX-License-Identifier: MIT
// The decoder's construction, the driver behind its disassemble operation
// (engine/driver.h), and the parts of a line that only some instructions
// and options need: the prefix, the annotations and the byte column.
#include "engine/driver.h"

#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

constexpr int BYTE_COLUMN_MAX_BYTES = static_cast<int>(dir80_common::BYTE_COLUMN_BYTES);
constexpr uint8_t ANNOTATED = ST_ILL_PREFIX | ST_ILL_SHIFT | ST_LONG_FORM;

void append_annotations(uint8_t state, char* text) {
    char* end = text + std::strlen(text);
    text_writer out(end);
    if (state & ST_ILL_PREFIX) out.put(" illegal-ix/iy-prefix");
    if (state & ST_ILL_SHIFT) out.put(" illegal-shift/rotate-op");
    if (state & ST_LONG_FORM) out.put(" long-form");
    out.end();
}

// "@" and the instruction's first bytes, read again, padded to ten
// characters. Built aside so that a refused read leaves the buffer's first
// characters as they were.
int write_byte_column(uint16_t start, uint16_t end, char* text) {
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

}  // namespace

int take_prefix(z80dis& decoder, uint8_t& opcode, uint16_t& next) {
    decoder.state = opcode == 0xdd ? ST_IX : ST_IY;
    return read_byte(next++, &opcode);
}

int finish_line(uint8_t state, uint16_t start, uint16_t end, char* text) {
    char* instruction = opt_op ? text + BYTE_COLUMN_WIDTH : text;
    if (opt_ill && (state & ANNOTATED)) append_annotations(state, instruction);
    if (opt_op && !write_byte_column(start, end, text)) return 0;
    return 1;
}

z80dis::z80dis() { build_handlers(); }

int z80dis::disassemble(uint16_t* cursor, char* text) { return drive(*this, cursor, text); }

}  // namespace dir80
