// SPDX-License-Identifier: MIT
// The main opcode table outside the CB, ED and restart groups. Under a DD or
// FD prefix the same handlers run; the operand operations turn hl into ix or
// iy where the instruction names it.
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

constexpr uint8_t field_y(uint8_t opcode) { return (opcode >> 3) & 7; }
constexpr uint8_t field_z(uint8_t opcode) { return opcode & 7; }
constexpr uint8_t field_p(uint8_t opcode) { return (opcode >> 4) & 3; }

// Texts of the instructions without operand bytes, indexed by opcode.
struct fixed_texts {
    short_text text[256] = {};
    constexpr fixed_texts() {
        text[0x00] = make_short_text("nop");
        text[0x02] = make_short_text("ld      (bc),a");
        text[0x07] = make_short_text("rlca");
        text[0x08] = make_short_text("ex      af,af'");
        text[0x0a] = make_short_text("ld      a,(bc)");
        text[0x0f] = make_short_text("rrca");
        text[0x12] = make_short_text("ld      (de),a");
        text[0x17] = make_short_text("rla");
        text[0x1a] = make_short_text("ld      a,(de)");
        text[0x1f] = make_short_text("rra");
        text[0x27] = make_short_text("daa");
        text[0x2f] = make_short_text("cpl");
        text[0x37] = make_short_text("scf");
        text[0x3f] = make_short_text("ccf");
        text[0x76] = make_short_text("halt");
        text[0xc9] = make_short_text("ret");
        text[0xd9] = make_short_text("exx");
        text[0xeb] = make_short_text("ex      de,hl");
        text[0xf3] = make_short_text("di");
        text[0xfb] = make_short_text("ei");
    }
};
constexpr fixed_texts FIXED;

// The relative jumps by bits 5-3 of the opcode (0x10 djnz to 0x38 jr c);
// they keep their condition in the fixed text.
constexpr short_text RELATIVE_JUMPS[8] = {
    make_short_text("jr      "),    make_short_text("jr      "),    make_short_text("djnz    "),
    make_short_text("jr      "),    make_short_text("jr      nz,"), make_short_text("jr      z,"),
    make_short_text("jr      nc,"), make_short_text("jr      c,"),
};

// The whole texts of ld r,r' and of the arithmetic and logic group on a
// register, by opcode, for the common case of no index prefix: the two
// groups are half of all opcodes, and without a prefix their operands read
// nothing and change no state, so a text is two moves. Built from the names
// the operand operations use.
struct register_form_texts {
    char text[256][16] = {};
    uint8_t length[256] = {};

    constexpr register_form_texts() {
        for (int opcode = 0x40; opcode < 0xc0; ++opcode) {
            if (opcode == 0x76) continue;  // halt
            const uint8_t op = static_cast<uint8_t>(opcode);
            if (opcode < 0x80) {
                append(op, "ld      ");
                append_register(op, field_y(op));
                append(op, ",");
            } else {
                append(op, alu_texts[field_y(op)].text);
            }
            append_register(op, field_z(op));
        }
    }
    constexpr void append(uint8_t opcode, const char* s) {
        while (*s) text[opcode][length[opcode]++] = *s++;
    }
    constexpr void append_register(uint8_t opcode, uint8_t field) {
        if (field == 6) {
            append(opcode, HL_MEMORY_OPERAND);
        } else {
            text[opcode][length[opcode]++] = REG8_LETTERS[field];
        }
    }
    // Every text is written with put_8_to_16.
    constexpr bool lengths_fit() const {
        for (int opcode = 0x40; opcode < 0xc0; ++opcode)
            if (opcode != 0x76 && (length[opcode] < 8 || length[opcode] > 15)) return false;
        return true;
    }
};
constexpr register_form_texts REGISTER_FORMS;
static_assert(REGISTER_FORMS.lengths_fit(), "register forms have 8 to 15 characters");

int put_register_form(uint8_t opcode, char* text) {
    text_writer out(text);
    out.put_8_to_16(REGISTER_FORMS.text[opcode], REGISTER_FORMS.length[opcode]);
    out.end();
    return 1;
}

// The same two groups under an index prefix, where the operand operations
// turn (hl) into (ix+d), reading the displacement before any text. Kept out
// of the handlers, so that their common form calls nothing and saves no
// registers.
[[gnu::noinline]] int put_indexed_ld_r_r(z80dis& decoder, uint8_t opcode, uint16_t* cursor,
                                         char* text) {
    const uint8_t destination = field_y(opcode);
    const uint8_t source = field_z(opcode);
    // At most one of them is the memory operand (0x76 is halt).
    if ((destination == 6 || source == 6) && !decoder.fetch_displacement(*cursor)) return 0;
    text_writer out(text);
    out.put("ld      ");
    decoder.put_reg8(out, destination);
    out.put_char(',');
    decoder.put_reg8(out, source);
    out.end();
    return 1;
}

[[gnu::noinline]] int put_indexed_alu_r(z80dis& decoder, uint8_t opcode, uint16_t* cursor,
                                        char* text) {
    const uint8_t source = field_z(opcode);
    if (source == 6 && !decoder.fetch_displacement(*cursor)) return 0;
    text_writer out(text);
    out.put(alu_texts[field_y(opcode)]);
    decoder.put_reg8(out, source);
    out.end();
    return 1;
}

}  // namespace

int z80dis::handle_fixed(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put(FIXED.text[opcode]);
    out.end();
    return 1;
}

int z80dis::handle_ld_r_r(uint8_t opcode, uint16_t* cursor, char* text) {
    if (state & (ST_IX | ST_IY)) return put_indexed_ld_r_r(*this, opcode, cursor, text);
    return put_register_form(opcode, text);
}

int z80dis::handle_ld_r_n(uint8_t opcode, uint16_t* cursor, char* text) {
    const uint8_t destination = field_y(opcode);
    // The displacement of (ix+d) comes before the immediate byte.
    if (destination == 6 && !fetch_displacement(*cursor)) return 0;
    uint8_t n;
    if (!fetch_byte(*cursor, &n)) return 0;
    text_writer out(text);
    out.put("ld      ");
    put_reg8(out, destination);
    out.put_char(',');
    out.hex8(n);
    out.char_comment(n);
    out.end();
    return 1;
}

int z80dis::handle_ld_nn_a(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("ld      (");
    out = put_address(out, nn);
    out.put("),a");
    out.end();
    return 1;
}

int z80dis::handle_ld_a_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("ld      a,(");
    out = put_address(out, nn);
    out.put_char(')');
    // The byte loaded, when the host lets us see it; never a failure.
    uint8_t stored;
    if (read_byte(nn, &stored)) {
        out.put(" ; =");
        out.hex8(stored);
        if (text_writer::is_printable(stored)) {
            out.put(" ='");
            out.put_char(static_cast<char>(stored));
            out.put_char('\'');
        }
    }
    out.end();
    return 1;
}

int z80dis::handle_ld_rr_nn(uint8_t opcode, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("ld      ");
    out.put_pair(pair_name_sp(field_p(opcode)));
    out.put_char(',');
    out.hex16(nn);
    out = put_symbol_note(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_ld_hl_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("ld      ");
    out.put_pair(hl_name());
    out.put(",(");
    out = put_address(out, nn);
    out.put_char(')');
    out = put_stored_word_comment(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_ld_nn_hl(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("ld      (");
    out = put_address(out, nn);
    out.put("),");
    out.put_pair(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_ld_sp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ld      sp,");
    out.put_pair(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_push(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("push    ");
    out.put_pair(pair_name_af(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_pop(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("pop     ");
    out.put_pair(pair_name_af(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_ex_sp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ex      (sp),");
    out.put_pair(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_alu_r(uint8_t opcode, uint16_t* cursor, char* text) {
    if (state & (ST_IX | ST_IY)) return put_indexed_alu_r(*this, opcode, cursor, text);
    return put_register_form(opcode, text);
}

int z80dis::handle_alu_n(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t n;
    if (!fetch_byte(*cursor, &n)) return 0;
    text_writer out(text);
    out.put(alu_texts[field_y(opcode)]);
    out.hex8(n);
    out.char_comment(n);
    out.end();
    return 1;
}

int z80dis::handle_inc_r(uint8_t opcode, uint16_t* cursor, char* text) {
    const uint8_t operand = field_y(opcode);
    if (operand == 6 && !fetch_displacement(*cursor)) return 0;
    text_writer out(text);
    out.put("inc     ");
    put_reg8(out, operand);
    out.end();
    return 1;
}

int z80dis::handle_dec_r(uint8_t opcode, uint16_t* cursor, char* text) {
    const uint8_t operand = field_y(opcode);
    if (operand == 6 && !fetch_displacement(*cursor)) return 0;
    text_writer out(text);
    out.put("dec     ");
    put_reg8(out, operand);
    out.end();
    return 1;
}

int z80dis::handle_add_hl_rr(uint8_t opcode, uint16_t*, char* text) {
    // add ix,ix names the index register twice: the destination consumes the
    // prefix bit, so it is put back for the source.
    const uint8_t prefix = state & (ST_IX | ST_IY);
    text_writer out(text);
    out.put("add     ");
    out.put_pair(hl_name());
    out.put_char(',');
    state |= prefix;
    out.put_pair(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_inc_rr(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("inc     ");
    out.put_pair(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_dec_rr(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("dec     ");
    out.put_pair(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_jp_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("jp      ");
    out = put_address(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_jp_cc_nn(uint8_t opcode, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("jp      ");
    out.put(condition_texts[field_y(opcode)]);
    out.put_char(',');
    out = put_address(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_jr(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t e;
    if (!fetch_byte(*cursor, &e)) return 0;
    // Relative to the next instruction, after a prefix too; wraps at 64 KiB.
    const uint16_t target = static_cast<uint16_t>(*cursor + static_cast<int8_t>(e));
    text_writer out(text);
    out.put(RELATIVE_JUMPS[field_y(opcode)]);
    out = put_address(out, target);
    out.end();
    return 1;
}

int z80dis::handle_jp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("jp      (");
    out.put_pair(hl_name());
    out.put_char(')');
    out.end();
    return 1;
}

int z80dis::handle_call_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("call    ");
    out = put_address(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_call_cc_nn(uint8_t opcode, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    text_writer out(text);
    out.put("call    ");
    out.put(condition_texts[field_y(opcode)]);
    out.put_char(',');
    out = put_address(out, nn);
    out.end();
    return 1;
}

int z80dis::handle_ret_cc(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ret     ");
    out.put(condition_texts[field_y(opcode)]);
    out.end();
    return 1;
}

int z80dis::handle_in_a_n(uint8_t, uint16_t* cursor, char* text) {
    uint8_t port;
    if (!fetch_byte(*cursor, &port)) return 0;
    text_writer out(text);
    out.put("in      a,(");
    out.hex8(port);
    out.put_char(')');
    out.end();
    return 1;
}

int z80dis::handle_out_n_a(uint8_t, uint16_t* cursor, char* text) {
    uint8_t port;
    if (!fetch_byte(*cursor, &port)) return 0;
    text_writer out(text);
    out.put("out     (");
    out.hex8(port);
    out.put("),a");
    out.end();
    return 1;
}

}  // namespace dir80
