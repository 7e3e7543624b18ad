// SPDX-License-Identifier: MIT
// The ED group: fixed texts, the 16-bit pair groups, port input and output
// through c, and a two-byte data line for every second byte that starts no
// instruction.
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

// The second bytes whose whole text is fixed, indexed by that byte.
struct fixed_ed_texts {
    short_text text[256] = {};
    constexpr fixed_ed_texts() {
        text[0x44] = make_short_text("neg");
        text[0x45] = make_short_text("retn");
        text[0x46] = make_short_text("im 0");
        text[0x47] = make_short_text("ld      i,a");
        text[0x4d] = make_short_text("reti");
        text[0x4f] = make_short_text("ld      r,a");
        text[0x56] = make_short_text("im 1");
        text[0x57] = make_short_text("ld      a,i");
        text[0x5e] = make_short_text("im 2");
        text[0x5f] = make_short_text("ld      a,r");
        text[0x67] = make_short_text("rrd");
        text[0x6f] = make_short_text("rld");
        text[0xa0] = make_short_text("ldi");
        text[0xa1] = make_short_text("cpi");
        text[0xa2] = make_short_text("ini");
        text[0xa3] = make_short_text("outi");
        text[0xa8] = make_short_text("ldd");
        text[0xa9] = make_short_text("cpd");
        text[0xaa] = make_short_text("ind");
        text[0xab] = make_short_text("outd");
        text[0xb0] = make_short_text("ldir");
        text[0xb1] = make_short_text("cpir");
        text[0xb2] = make_short_text("inir");
        text[0xb3] = make_short_text("otir");
        text[0xb8] = make_short_text("lddr");
        text[0xb9] = make_short_text("cpdr");
        text[0xba] = make_short_text("indr");
        text[0xbb] = make_short_text("otdr");
    }
};
constexpr fixed_ed_texts FIXED_ED;

}  // namespace

int z80dis::handle_ed(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t second;
    if (!fetch_byte(*cursor, &second)) return 0;
    text_writer out(text);

    if (FIXED_ED.text[second].text) {
        out.put(FIXED_ED.text[second]);
        out.end();
        return 1;
    }

    const uint8_t pair = (second >> 4) & 3;
    switch (second & 0xcf) {
        case 0x42:
        case 0x4a:
            // pair_name: these have no index form, so the prefix stays unused.
            out.put((second & 0x08) ? "adc     hl," : "sbc     hl,");
            out.put_pair(pair_name(pair));
            out.end();
            return 1;
        case 0x43: {
            uint16_t nn;
            if (!fetch_word(*cursor, &nn)) return 0;
            if (pair == 2) state |= ST_LONG_FORM;
            out.put("ld      (");
            out = put_address(out, nn);
            out.put("),");
            out.put_pair(pair_name_sp(pair));
            out.end();
            return 1;
        }
        case 0x4b: {
            uint16_t nn;
            if (!fetch_word(*cursor, &nn)) return 0;
            if (pair == 2) state |= ST_LONG_FORM;
            out.put("ld      ");
            out.put_pair(pair_name_sp(pair));
            out.put(",(");
            out = put_address(out, nn);
            out.put_char(')');
            out = put_stored_word_comment(out, nn);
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
        const uint8_t operand = (second >> 3) & 7;
        if (operand == 6 && !fetch_displacement(*cursor)) return 0;
        if (port_group == 0x40) {
            out.put("in      ");
            put_reg8(out, operand);
            out.put(",(c)");
        } else {
            out.put("out     (c),");
            put_reg8(out, operand);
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
