// The ED group: fixed texts, the 16-bit pair groups, port input and output
// through c, and a two-byte data line for every second byte that starts no
// instruction.
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

namespace {

// The second bytes whose whole text is fixed, indexed by that byte.
struct fixed_ed_texts {
    const char* text[256] = {};
    constexpr fixed_ed_texts() {
        text[0x44] = "neg";
        text[0x45] = "retn";
        text[0x46] = "im 0";
        text[0x47] = "ld      i,a";
        text[0x4d] = "reti";
        text[0x4f] = "ld      r,a";
        text[0x56] = "im 1";
        text[0x57] = "ld      a,i";
        text[0x5e] = "im 2";
        text[0x5f] = "ld      a,r";
        text[0x67] = "rrd";
        text[0x6f] = "rld";
        text[0xa0] = "ldi";
        text[0xa1] = "cpi";
        text[0xa2] = "ini";
        text[0xa3] = "outi";
        text[0xa8] = "ldd";
        text[0xa9] = "cpd";
        text[0xaa] = "ind";
        text[0xab] = "outd";
        text[0xb0] = "ldir";
        text[0xb1] = "cpir";
        text[0xb2] = "inir";
        text[0xb3] = "otir";
        text[0xb8] = "lddr";
        text[0xb9] = "cpdr";
        text[0xba] = "indr";
        text[0xbb] = "otdr";
    }
};
constexpr fixed_ed_texts FIXED_ED;

}  // namespace

int z80dis::handle_ed(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t second;
    if (!fetch_byte(*cursor, &second)) return 0;
    text_writer out(text);

    if (const char* fixed = FIXED_ED.text[second]) {
        out.put_str(fixed);
        out.end();
        return 1;
    }

    const uint8_t pair = (second >> 4) & 3;
    char symbol[SYMBOL_BUFFER_SIZE];
    switch (second & 0xcf) {
        case 0x42:
        case 0x4a:
            // pair_name: these have no index form, so the prefix stays unused.
            out.put((second & 0x08) ? "adc     hl," : "sbc     hl,");
            out.put_str(pair_name(pair));
            out.end();
            return 1;
        case 0x43: {
            uint16_t nn;
            if (!fetch_word(*cursor, &nn)) return 0;
            if (pair == 2) state |= ST_LONG_FORM;
            out.put("ld      (");
            out.put_str(format_address(nn, symbol));
            out.put("),");
            out.put_str(pair_name_sp(pair));
            out.end();
            return 1;
        }
        case 0x4b: {
            uint16_t nn;
            if (!fetch_word(*cursor, &nn)) return 0;
            if (pair == 2) state |= ST_LONG_FORM;
            out.put("ld      ");
            out.put_str(pair_name_sp(pair));
            out.put(",(");
            out.put_str(format_address(nn, symbol));
            out.put_char(')');
            uint16_t stored;
            if (read_word(nn, &stored)) {
                out.put(" ; =");
                out.hex16(stored);
                out.put_str(format_symbol_note(stored, symbol));
            }
            out.end();
            return 1;
        }
        default:
            break;
    }

    const uint8_t port_group = second & 0xc7;
    if (port_group == 0x40 || port_group == 0x41) {
        // Marked before the operand is formed: forming (ix+d) clears the
        // prefix bit.
        if (state & (ST_IX | ST_IY)) state |= ST_ILL_PREFIX;
        char operand[REG_OPERAND_SIZE];
        if (!reg8_operand((second >> 3) & 7, *cursor, operand)) return 0;
        if (port_group == 0x40) {
            out.put("in      ");
            out.put_str(operand);
            out.put(",(c)");
        } else {
            out.put("out     (c),");
            out.put_str(operand);
        }
        out.end();
        return 1;
    }

    out.put("db      ");
    out.hex8(opcode);
    out.put_char(',');
    out.hex8(second);
    out.end();
    return 1;
}

}  // namespace dir80
