// The main opcode table outside the CB, ED and restart groups. Under a DD or
// FD prefix the same handlers run; the operand operations turn hl into ix or
// iy where the instruction names it.
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

namespace {

uint8_t field_y(uint8_t opcode) { return (opcode >> 3) & 7; }
uint8_t field_z(uint8_t opcode) { return opcode & 7; }
uint8_t field_p(uint8_t opcode) { return (opcode >> 4) & 3; }

// Texts of the instructions without operand bytes, indexed by opcode.
struct fixed_texts {
    const char* text[256] = {};
    constexpr fixed_texts() {
        text[0x00] = "nop";
        text[0x02] = "ld      (bc),a";
        text[0x07] = "rlca";
        text[0x08] = "ex      af,af'";
        text[0x0a] = "ld      a,(bc)";
        text[0x0f] = "rrca";
        text[0x12] = "ld      (de),a";
        text[0x17] = "rla";
        text[0x1a] = "ld      a,(de)";
        text[0x1f] = "rra";
        text[0x27] = "daa";
        text[0x2f] = "cpl";
        text[0x37] = "scf";
        text[0x3f] = "ccf";
        text[0x76] = "halt";
        text[0xc9] = "ret";
        text[0xd9] = "exx";
        text[0xeb] = "ex      de,hl";
        text[0xf3] = "di";
        text[0xfb] = "ei";
    }
};
constexpr fixed_texts FIXED;

// The relative jumps keep their condition in the fixed text.
const char* relative_jump_text(uint8_t opcode) {
    switch (opcode) {
        case 0x10: return "djnz    ";
        case 0x20: return "jr      nz,";
        case 0x28: return "jr      z,";
        case 0x30: return "jr      nc,";
        case 0x38: return "jr      c,";
        default: return "jr      ";
    }
}

}  // namespace

int z80dis::handle_fixed(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put_str(FIXED.text[opcode]);
    out.end();
    return 1;
}

int z80dis::handle_ld_r_r(uint8_t opcode, uint16_t* cursor, char* text) {
    char destination[REG_OPERAND_SIZE];
    char source[REG_OPERAND_SIZE];
    if (!reg8_operand(field_y(opcode), *cursor, destination)) return 0;
    if (!reg8_operand(field_z(opcode), *cursor, source)) return 0;
    text_writer out(text);
    out.put("ld      ");
    out.put_str(destination);
    out.put_char(',');
    out.put_str(source);
    out.end();
    return 1;
}

int z80dis::handle_ld_r_n(uint8_t opcode, uint16_t* cursor, char* text) {
    char destination[REG_OPERAND_SIZE];
    // The displacement of (ix+d) comes before the immediate byte.
    if (!reg8_operand(field_y(opcode), *cursor, destination)) return 0;
    uint8_t n;
    if (!fetch_byte(*cursor, &n)) return 0;
    text_writer out(text);
    out.put("ld      ");
    out.put_str(destination);
    out.put_char(',');
    out.hex8(n);
    out.char_comment(n);
    out.end();
    return 1;
}

int z80dis::handle_ld_nn_a(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("ld      (");
    out.put_str(format_address(nn, address));
    out.put("),a");
    out.end();
    return 1;
}

int z80dis::handle_ld_a_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("ld      a,(");
    out.put_str(format_address(nn, address));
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
    char note[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("ld      ");
    out.put_str(pair_name_sp(field_p(opcode)));
    out.put_char(',');
    out.hex16(nn);
    out.put_str(format_symbol_note(nn, note));
    out.end();
    return 1;
}

int z80dis::handle_ld_hl_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char symbol[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("ld      ");
    out.put_str(hl_name());
    out.put(",(");
    out.put_str(format_address(nn, symbol));
    out.put_char(')');
    // The word loaded, when the host lets us see it; never a failure.
    uint16_t stored;
    if (read_word(nn, &stored)) {
        out.put(" ; =");
        out.hex16(stored);
        out.put_str(format_symbol_note(stored, symbol));
    }
    out.end();
    return 1;
}

int z80dis::handle_ld_nn_hl(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("ld      (");
    out.put_str(format_address(nn, address));
    out.put("),");
    out.put_str(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_ld_sp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ld      sp,");
    out.put_str(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_push(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("push    ");
    out.put_str(pair_name_af(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_pop(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("pop     ");
    out.put_str(pair_name_af(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_ex_sp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ex      (sp),");
    out.put_str(hl_name());
    out.end();
    return 1;
}

int z80dis::handle_alu_r(uint8_t opcode, uint16_t* cursor, char* text) {
    char source[REG_OPERAND_SIZE];
    if (!reg8_operand(field_z(opcode), *cursor, source)) return 0;
    text_writer out(text);
    out.put_str(alu_ops[field_y(opcode)]);
    out.put_str(source);
    out.end();
    return 1;
}

int z80dis::handle_alu_n(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t n;
    if (!fetch_byte(*cursor, &n)) return 0;
    text_writer out(text);
    out.put_str(alu_ops[field_y(opcode)]);
    out.hex8(n);
    out.char_comment(n);
    out.end();
    return 1;
}

int z80dis::handle_inc_r(uint8_t opcode, uint16_t* cursor, char* text) {
    char operand[REG_OPERAND_SIZE];
    if (!reg8_operand(field_y(opcode), *cursor, operand)) return 0;
    text_writer out(text);
    out.put("inc     ");
    out.put_str(operand);
    out.end();
    return 1;
}

int z80dis::handle_dec_r(uint8_t opcode, uint16_t* cursor, char* text) {
    char operand[REG_OPERAND_SIZE];
    if (!reg8_operand(field_y(opcode), *cursor, operand)) return 0;
    text_writer out(text);
    out.put("dec     ");
    out.put_str(operand);
    out.end();
    return 1;
}

int z80dis::handle_add_hl_rr(uint8_t opcode, uint16_t*, char* text) {
    // add ix,ix names the index register twice: the destination consumes the
    // prefix bit, so it is put back for the source.
    const uint8_t prefix = state & (ST_IX | ST_IY);
    text_writer out(text);
    out.put("add     ");
    out.put_str(hl_name());
    out.put_char(',');
    state |= prefix;
    out.put_str(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_inc_rr(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("inc     ");
    out.put_str(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_dec_rr(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("dec     ");
    out.put_str(pair_name_sp(field_p(opcode)));
    out.end();
    return 1;
}

int z80dis::handle_jp_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("jp      ");
    out.put_str(format_address(nn, address));
    out.end();
    return 1;
}

int z80dis::handle_jp_cc_nn(uint8_t opcode, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("jp      ");
    out.put_str(conditions[field_y(opcode)]);
    out.put_char(',');
    out.put_str(format_address(nn, address));
    out.end();
    return 1;
}

int z80dis::handle_jr(uint8_t opcode, uint16_t* cursor, char* text) {
    uint8_t e;
    if (!fetch_byte(*cursor, &e)) return 0;
    // Relative to the next instruction, after a prefix too; wraps at 64 KiB.
    const uint16_t target = static_cast<uint16_t>(*cursor + static_cast<int8_t>(e));
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put_str(relative_jump_text(opcode));
    out.put_str(format_address(target, address));
    out.end();
    return 1;
}

int z80dis::handle_jp_hl(uint8_t, uint16_t*, char* text) {
    text_writer out(text);
    out.put("jp      (");
    out.put_str(hl_name());
    out.put_char(')');
    out.end();
    return 1;
}

int z80dis::handle_call_nn(uint8_t, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("call    ");
    out.put_str(format_address(nn, address));
    out.end();
    return 1;
}

int z80dis::handle_call_cc_nn(uint8_t opcode, uint16_t* cursor, char* text) {
    uint16_t nn;
    if (!fetch_word(*cursor, &nn)) return 0;
    char address[SYMBOL_BUFFER_SIZE];
    text_writer out(text);
    out.put("call    ");
    out.put_str(conditions[field_y(opcode)]);
    out.put_char(',');
    out.put_str(format_address(nn, address));
    out.end();
    return 1;
}

int z80dis::handle_ret_cc(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("ret     ");
    out.put_str(conditions[field_y(opcode)]);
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
