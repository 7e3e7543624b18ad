// SPDX-License-Identifier: MIT
// Restarts. With the mtx option, rst 0x08, 0x10 and 0x28 are tagged, and the
// in-line parameters that 0x10 and 0x28 take from the bytes behind them are
// decoded and counted in the instruction. A refused parameter byte ends the
// line with a note rather than failing the request.
#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

// A command stream goes on past a command with its more bit set only while
// the text is this long at most.
constexpr size_t STREAM_TEXT_LIMIT = 300;

constexpr uint8_t KIND_MASK = 0xc0;
constexpr uint8_t KIND_WRITE = 0x00;
constexpr uint8_t KIND_VS = 0x40;
constexpr uint8_t KIND_WRITE_STRING = 0x80;
constexpr uint8_t MORE_BIT = 0x20;
constexpr uint8_t COUNT_MASK = 0x1f;
constexpr uint8_t CLS_BIT = 0x08;
constexpr uint8_t VS_NUMBER_MASK = 0x07;

constexpr char CANT_READ[] = " ... can't read";

// A parameter byte at the cursor, noted for the byte column; the cursor
// passes it only when it was read, so that a refused one is not counted.
int fetch_parameter(uint16_t& cursor, uint8_t* value) {
    if (!read_byte(cursor, value)) return 0;
    note_fetched(cursor++, *value);
    return 1;
}
constexpr char TOO_LONG[] = " ... too long";

// One data byte of a write-string command: printable bytes join the quoted
// run that the text ends in, or open a new one.
void put_string_byte(text_writer& out, uint8_t d) {
    if (!text_writer::is_printable(d)) {
        out.put_char(',');
        out.hex8(d);
        return;
    }
    char* last = out.position() - 1;
    if (*last == '\'') {
        *last = static_cast<char>(d);
        out.put_char('\'');
        return;
    }
    out.put(",'");
    out.put_char(static_cast<char>(d));
    out.put_char('\'');
}

// The command stream of rst 0x10. Appends to out and advances the cursor
// past every byte read.
void decode_command_stream(const char* start, text_writer& out, uint16_t& cursor) {
    for (;;) {
        uint8_t command;
        if (!fetch_parameter(cursor, &command)) {
            out.put(CANT_READ);
            return;
        }
        out.put_char(',');
        out.hex8(command);
        switch (command & KIND_MASK) {
            case KIND_WRITE:
                out.put("{write}");
                break;
            case KIND_VS:
                out.put("{vs");
                out.put_char(static_cast<char>('0' + (command & VS_NUMBER_MASK)));
                if (command & CLS_BIT) out.put(",cls");
                out.put_char('}');
                break;
            case KIND_WRITE_STRING:
                out.put("{writestr}");
                for (int n = command & COUNT_MASK; n > 0; --n) {
                    uint8_t d;
                    if (!fetch_parameter(cursor, &d)) {
                        out.put(CANT_READ);
                        return;
                    }
                    put_string_byte(out, d);
                }
                break;
            default:
                out.put("{writebc}");
                break;
        }
        if (!(command & MORE_BIT)) return;
        if (static_cast<size_t>(out.position() - start) > STREAM_TEXT_LIMIT) {
            out.put(TOO_LONG);
            return;
        }
    }
}

}  // namespace

int z80dis::handle_rst(uint8_t opcode, uint16_t* cursor, char* text) {
    const uint8_t address = opcode & 0x38;
    text_writer out(text);
    out.put("rst     ");
    out.hex8(address);
    if (opt_mtx) {
        if (address == 0x08) {
            out.put("{dehl}");
        } else if (address == 0x28) {
            uint8_t code;
            if (fetch_parameter(*cursor, &code)) {
                out.put("{err},");
                out.hex8(code);
            } else {
                out.put(CANT_READ);
            }
        } else if (address == 0x10) {
            out.put("{scn}");
            decode_command_stream(text, out, *cursor);
        }
    }
    out.end();
    return 1;
}

}  // namespace dir80
