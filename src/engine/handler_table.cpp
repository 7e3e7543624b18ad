// SPDX-License-Identifier: MIT
// The opcode handler table, built from the bit patterns in which the Z80
// encodings are usually written.
#include "engine/text.h"
#include "engine/z80dis.h"

namespace dir80 {

// Applied in order; where two rows match an opcode the later one decides.
// Only 0x76 is matched twice: ld r,r' first, then halt. 0xdd and 0xfd match
// no row, so a second prefix keeps handle_data_byte.
const handler_pattern handler_patterns[] = {
    {"01xxxxxx", &z80dis::handle_ld_r_r},      // ld r,r'
    {"00xxx110", &z80dis::handle_ld_r_n},      // ld r,n
    {"00000010", &z80dis::handle_fixed},       // ld (bc),a
    {"00001010", &z80dis::handle_fixed},       // ld a,(bc)
    {"00010010", &z80dis::handle_fixed},       // ld (de),a
    {"00011010", &z80dis::handle_fixed},       // ld a,(de)
    {"00110010", &z80dis::handle_ld_nn_a},     // ld (nn),a
    {"00111010", &z80dis::handle_ld_a_nn},     // ld a,(nn)
    {"00xx0001", &z80dis::handle_ld_rr_nn},    // ld rr,nn
    {"00101010", &z80dis::handle_ld_hl_nn},    // ld hl,(nn)
    {"00100010", &z80dis::handle_ld_nn_hl},    // ld (nn),hl
    {"11111001", &z80dis::handle_ld_sp_hl},    // ld sp,hl
    {"11xx0101", &z80dis::handle_push},        // push rr
    {"11xx0001", &z80dis::handle_pop},         // pop rr
    {"11101011", &z80dis::handle_fixed},       // ex de,hl
    {"00001000", &z80dis::handle_fixed},       // ex af,af'
    {"11011001", &z80dis::handle_fixed},       // exx
    {"11100011", &z80dis::handle_ex_sp_hl},    // ex (sp),hl
    {"10xxxxxx", &z80dis::handle_alu_r},       // alu r
    {"11xxx110", &z80dis::handle_alu_n},       // alu n
    {"00xxx100", &z80dis::handle_inc_r},       // inc r
    {"00xxx101", &z80dis::handle_dec_r},       // dec r
    {"00xx1001", &z80dis::handle_add_hl_rr},   // add hl,rr
    {"00xx0011", &z80dis::handle_inc_rr},      // inc rr
    {"00xx1011", &z80dis::handle_dec_rr},      // dec rr
    {"00000111", &z80dis::handle_fixed},       // rlca
    {"00010111", &z80dis::handle_fixed},       // rla
    {"00001111", &z80dis::handle_fixed},       // rrca
    {"00011111", &z80dis::handle_fixed},       // rra
    {"11001011", &z80dis::handle_cb},          // CB group
    {"11000011", &z80dis::handle_jp_nn},       // jp nn
    {"11xxx010", &z80dis::handle_jp_cc_nn},    // jp cc,nn
    {"00011000", &z80dis::handle_jr},          // jr e
    {"00111000", &z80dis::handle_jr},          // jr c,e
    {"00110000", &z80dis::handle_jr},          // jr nc,e
    {"00101000", &z80dis::handle_jr},          // jr z,e
    {"00100000", &z80dis::handle_jr},          // jr nz,e
    {"11101001", &z80dis::handle_jp_hl},       // jp (hl)
    {"00010000", &z80dis::handle_jr},          // djnz e
    {"11001101", &z80dis::handle_call_nn},     // call nn
    {"11xxx100", &z80dis::handle_call_cc_nn},  // call cc,nn
    {"11001001", &z80dis::handle_fixed},       // ret
    {"11xxx000", &z80dis::handle_ret_cc},      // ret cc
    {"11xxx111", &z80dis::handle_rst},         // rst
    {"11011011", &z80dis::handle_in_a_n},      // in a,(n)
    {"11010011", &z80dis::handle_out_n_a},     // out (n),a
    {"00100111", &z80dis::handle_fixed},       // daa
    {"00101111", &z80dis::handle_fixed},       // cpl
    {"00111111", &z80dis::handle_fixed},       // ccf
    {"00110111", &z80dis::handle_fixed},       // scf
    {"00000000", &z80dis::handle_fixed},       // nop
    {"01110110", &z80dis::handle_fixed},       // halt
    {"11110011", &z80dis::handle_fixed},       // di
    {"11111011", &z80dis::handle_fixed},       // ei
    {"11101101", &z80dis::handle_ed},          // ED group
};
static_assert(sizeof handler_patterns / sizeof handler_patterns[0] == HANDLER_PATTERN_COUNT,
              "every pattern row is counted");

void z80dis::set_handlers(const uint8_t (&bits)[8], OpHandler handler) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        bool matches = true;
        for (int position = 0; position < 8 && matches; ++position) {
            const int bit = (opcode >> (7 - position)) & 1;
            matches = bits[position] == 2 || bits[position] == bit;
        }
        if (matches) handlers[opcode] = handler;
    }
}

void z80dis::build_handlers() {
    for (OpHandler& entry : handlers) entry = &z80dis::handle_data_byte;
    for (const handler_pattern& row : handler_patterns) {
        uint8_t bits[8];
        for (int position = 0; position < 8; ++position) {
            const char c = row.bits[position];
            bits[position] = c == 'x' ? 2 : static_cast<uint8_t>(c - '0');
        }
        set_handlers(bits, row.handler);
    }
}

int z80dis::handle_data_byte(uint8_t opcode, uint16_t*, char* text) {
    text_writer out(text);
    out.put("db      ");
    out.hex8(opcode);
    out.end();
    return 1;
}

}  // namespace dir80
