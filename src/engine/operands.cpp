// SPDX-License-Identifier: MIT
#include "engine/operands.h"

#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

const char* const alu_ops[8] = {alu_texts[0].text, alu_texts[1].text, alu_texts[2].text,
                                alu_texts[3].text, alu_texts[4].text, alu_texts[5].text,
                                alu_texts[6].text, alu_texts[7].text};
const char* const shift_ops[8] = {"rlc", "rrc", "rl ", "rr ", "sla", "sra", "???", "srl"};
const char* const bit_ops[4] = {"???", "bit", "res", "set"};
const char* const conditions[8] = {condition_texts[0].text, condition_texts[1].text,
                                   condition_texts[2].text, condition_texts[3].text,
                                   condition_texts[4].text, condition_texts[5].text,
                                   condition_texts[6].text, condition_texts[7].text};

namespace {

// Asks the host for a name for address, written at name. Returns the end of
// the usable name, or null when there is none to print: no symbol, or a name
// beginning with "$". An overlong name is cut to the contract's limit, so no
// line grows past its bound whatever the host wrote.
char* lookup_symbol(uint16_t address, char* name, int32_t* offset) {
    if (!get_symbol(address, name, offset) || name[0] == '$') return nullptr;
    size_t length = strnlen(name, MAX_SYMBOL_NAME + 1);
    if (length > MAX_SYMBOL_NAME) length = MAX_SYMBOL_NAME;
    return name + length;
}

// The name and its "+0x%04x" offset, copied from the host's answer.
text_writer put_symbol(text_writer out, const char* name, const char* end, int32_t offset) {
    out.put_bytes(name, static_cast<size_t>(end - name));
    if (offset != 0) {
        out.put_char('+');
        out.hex_min4(static_cast<uint32_t>(offset));
    }
    return out;
}

}  // namespace

text_writer put_symbol_or_address(text_writer out, uint16_t address) {
    char name[SYMBOL_BUFFER_SIZE];
    int32_t offset;
    if (const char* end = lookup_symbol(address, name, &offset))
        return put_symbol(out, name, end, offset);
    out.hex16(address);
    return out;
}

text_writer put_symbol_note_if_named(text_writer out, uint16_t address) {
    char name[SYMBOL_BUFFER_SIZE];
    int32_t offset;
    // The host writes from the second character on, as it does for
    // format_symbol_note, so both offer it the same room.
    const char* end = lookup_symbol(address, name + 1, &offset);
    if (!end) return out;
    out.put_char('{');
    out = put_symbol(out, name + 1, end, offset);
    out.put_char('}');
    return out;
}

char* format_address(uint16_t address, char* buffer) {
    put_address(text_writer(buffer), address).end();
    return buffer;
}

char* format_symbol_note(uint16_t address, char* buffer) {
    put_symbol_note(text_writer(buffer), address).end();
    return buffer;
}

int z80dis::read_displacement(uint16_t& cursor) {
    uint8_t value;
    if (!fetch_byte(cursor, &value)) return 0;
    disp = static_cast<int8_t>(value);
    state |= ST_DISP;
    return 1;
}

int z80dis::reg8_operand(uint8_t field, uint16_t& cursor, char* out) {
    if (field == 6 && !fetch_displacement(cursor)) return 0;
    text_writer text(out);
    put_reg8(text, field);
    text.end();
    return 1;
}

text_writer z80dis::put_index_operand(text_writer out) {
    const char index = (state & ST_IX) ? 'x' : 'y';
    state &= static_cast<uint8_t>(~(ST_IX | ST_IY | ST_DISP));
    out.put("(i");
    out.put_char(index);
    if (disp != 0) {
        out.put_char(disp > 0 ? '+' : '-');
        out.hex8(static_cast<uint8_t>(disp > 0 ? disp : -disp));
    }
    out.put_char(')');
    return out;
}

}  // namespace dir80
