// SPDX-License-Identifier: MIT
// The main opcode table outside the CB, ED and restart groups. Under a DD or
// FD prefix the same handlers run; the operand operations turn hl into ix or
// iy where the instruction names it.
#include "engine/opcode_rows.h"
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

constexpr uint8_t field_y(uint8_t opcode) { return (opcode >> 3) & 7; }
constexpr uint8_t field_z(uint8_t opcode) { return opcode & 7; }
constexpr uint8_t field_p(uint8_t opcode) { return (opcode >> 4) & 3; }

// The relative jumps by bits 5-3 of the opcode (0x10 djnz to 0x38 jr c);
// they keep their condition in the fixed text.
constexpr short_text RELATIVE_JUMPS[8] = {
    make_short_text("jr      "),    make_short_text("jr      "),    make_short_text("djnz    "),
    make_short_text("jr      "),    make_short_text("jr      nz,"), make_short_text("jr      z,"),
    make_short_text("jr      nc,"), make_short_text("jr      c,"),
};

// ld r,r' and the arithmetic and logic group on a register are half of all
// opcodes; without a prefix their operands read nothing and change no
// state, so their text is the whole text of their row.
int put_register_form(uint8_t opcode, char* text) {
    put_whole_row(text, UNPREFIXED_ROWS[opcode]);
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
    put_whole_row(text, UNPREFIXED_ROWS[opcode]);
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
    out = put_stored_byte_comment(out, nn);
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
