// The instruction driver: one prefix, dispatch through the handler table,
// annotations of unusual encodings, and the byte column in front.
#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

namespace {

constexpr size_t BYTE_COLUMN_WIDTH = 10;
constexpr int BYTE_COLUMN_MAX_BYTES = 4;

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

z80dis::z80dis() { build_handlers(); }

int z80dis::decode(uint8_t opcode, uint16_t* cursor, char* text) {
    return (this->*handlers[opcode])(opcode, cursor, text);
}

int z80dis::disassemble(uint16_t* cursor, char* text) {
    const uint16_t start = *cursor;
    const bool byte_column = opt_op != 0;
    char* instruction = byte_column ? text + BYTE_COLUMN_WIDTH : text;

    uint8_t opcode;
    if (!read_byte((*cursor)++, &opcode)) return 0;
    state = 0;
    // One prefix only: a DD or FD after it is an opcode, and renders as data.
    if (opcode == 0xdd || opcode == 0xfd) {
        state = opcode == 0xdd ? ST_IX : ST_IY;
        if (!read_byte((*cursor)++, &opcode)) return 0;
    }
    if (!decode(opcode, cursor, instruction)) return 0;

    constexpr uint8_t ANNOTATED = ST_ILL_PREFIX | ST_ILL_SHIFT | ST_LONG_FORM;
    if (opt_ill && (state & ANNOTATED)) append_annotations(state, instruction);
    if (byte_column && !write_byte_column(start, *cursor, text)) return 0;
    return 1;
}

}  // namespace dir80
