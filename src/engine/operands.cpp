#include "engine/operands.h"

#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

const char* const alu_ops[8] = {"add     a,", "adc     a,", "sub     ", "sbc     a,",
                                "and     ",   "xor     ",   "or      ", "cp      "};
const char* const shift_ops[8] = {"rlc", "rrc", "rl ", "rr ", "sla", "sra", "???", "srl"};
const char* const bit_ops[4] = {"???", "bit", "res", "set"};
const char* const conditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};

namespace {

const char* const REG8_NAMES[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
const char* const PAIR_NAMES[4] = {"bc", "de", "hl", "sp"};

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

}  // namespace

char* format_address(uint16_t address, char* buffer) {
    int32_t offset;
    char* end = opt_sym ? lookup_symbol(address, buffer, &offset) : nullptr;
    text_writer out(end ? end : buffer);
    if (!end) {
        out.hex16(address);
    } else if (offset != 0) {
        out.put_char('+');
        out.hex_min4(static_cast<uint32_t>(offset));
    }
    out.end();
    return buffer;
}

char* format_symbol_note(uint16_t address, char* buffer) {
    int32_t offset;
    char* end = opt_sym ? lookup_symbol(address, buffer + 1, &offset) : nullptr;
    if (!end) {
        buffer[0] = '\0';
        return buffer;
    }
    buffer[0] = '{';
    text_writer out(end);
    if (offset != 0) {
        out.put_char('+');
        out.hex_min4(static_cast<uint32_t>(offset));
    }
    out.put_char('}');
    out.end();
    return buffer;
}

int z80dis::fetch_displacement(uint16_t& cursor) {
    if (!(state & (ST_IX | ST_IY)) || (state & ST_DISP)) return 1;
    const uint16_t at = cursor++;
    uint8_t value;
    if (!read_byte(at, &value)) return 0;
    disp = static_cast<int8_t>(value);
    state |= ST_DISP;
    return 1;
}

int z80dis::reg8_operand(uint8_t field, uint16_t& cursor, char* out) {
    if (field != 6) {
        out[0] = REG8_NAMES[field][0];
        out[1] = '\0';
        return 1;
    }
    if (!fetch_displacement(cursor)) return 0;
    char index;
    if (state & ST_IX)
        index = 'x';
    else if (state & ST_IY)
        index = 'y';
    else {
        std::memcpy(out, "(hl)", 5);
        return 1;
    }
    state &= static_cast<uint8_t>(~(ST_IX | ST_IY | ST_DISP));
    text_writer text(out);
    text.put("(i");
    text.put_char(index);
    if (disp != 0) {
        text.put_char(disp > 0 ? '+' : '-');
        text.hex8(static_cast<uint8_t>(disp > 0 ? disp : -disp));
    }
    text.put_char(')');
    text.end();
    return 1;
}

const char* z80dis::hl_name() {
    if (state & ST_IX) {
        state &= static_cast<uint8_t>(~ST_IX);
        return "ix";
    }
    if (state & ST_IY) {
        state &= static_cast<uint8_t>(~ST_IY);
        return "iy";
    }
    return "hl";
}

const char* z80dis::pair_name(uint8_t field) { return PAIR_NAMES[field]; }

const char* z80dis::pair_name_sp(uint8_t field) {
    return field == 2 ? hl_name() : PAIR_NAMES[field];
}

const char* z80dis::pair_name_af(uint8_t field) {
    if (field == 2) return hl_name();
    return field == 3 ? "af" : PAIR_NAMES[field];
}

}  // namespace dir80
