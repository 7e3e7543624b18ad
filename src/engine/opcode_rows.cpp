// SPDX-License-Identifier: MIT
// The unprefixed opcodes in the order of the opcode map, eight to a comment
// line: bits 7-6 pick the quarter, 5-3 the row of eight, 2-0 the column.
// Texts are the module's; a kind's operand follows the text, and the text
// after it closes the instruction.
#include "engine/opcode_rows.h"

namespace dir80 {

// clang-format off
constexpr opcode_row UNPREFIXED_ROWS[256] = {
    // 0x00-0x07
    {"nop"}, {"ld      bc,", IMMEDIATE_WORD}, {"ld      (bc),a"}, {"inc     bc"}, {"inc     b"},
    {"dec     b"}, {"ld      b,", IMMEDIATE_BYTE}, {"rlca"},
    // 0x08-0x0f
    {"ex      af,af'"}, {"add     hl,bc"}, {"ld      a,(bc)"}, {"dec     bc"}, {"inc     c"},
    {"dec     c"}, {"ld      c,", IMMEDIATE_BYTE}, {"rrca"},
    // 0x10-0x17
    {"djnz    ", RELATIVE}, {"ld      de,", IMMEDIATE_WORD}, {"ld      (de),a"}, {"inc     de"},
    {"inc     d"}, {"dec     d"}, {"ld      d,", IMMEDIATE_BYTE}, {"rla"},
    // 0x18-0x1f
    {"jr      ", RELATIVE}, {"add     hl,de"}, {"ld      a,(de)"}, {"dec     de"}, {"inc     e"},
    {"dec     e"}, {"ld      e,", IMMEDIATE_BYTE}, {"rra"},
    // 0x20-0x27
    {"jr      nz,", RELATIVE}, {"ld      hl,", IMMEDIATE_WORD}, {"ld      (", ADDRESS, "),hl"},
    {"inc     hl"}, {"inc     h"}, {"dec     h"}, {"ld      h,", IMMEDIATE_BYTE}, {"daa"},
    // 0x28-0x2f
    {"jr      z,", RELATIVE}, {"add     hl,hl"}, {"ld      hl,(", LOADED_WORD, ")"}, {"dec     hl"},
    {"inc     l"}, {"dec     l"}, {"ld      l,", IMMEDIATE_BYTE}, {"cpl"},
    // 0x30-0x37
    {"jr      nc,", RELATIVE}, {"ld      sp,", IMMEDIATE_WORD}, {"ld      (", ADDRESS, "),a"},
    {"inc     sp"}, {"inc     (hl)"}, {"dec     (hl)"}, {"ld      (hl),", IMMEDIATE_BYTE}, {"scf"},
    // 0x38-0x3f
    {"jr      c,", RELATIVE}, {"add     hl,sp"}, {"ld      a,(", LOADED_BYTE, ")"}, {"dec     sp"},
    {"inc     a"}, {"dec     a"}, {"ld      a,", IMMEDIATE_BYTE}, {"ccf"},
    // 0x40-0x47
    {"ld      b,b"}, {"ld      b,c"}, {"ld      b,d"}, {"ld      b,e"}, {"ld      b,h"},
    {"ld      b,l"}, {"ld      b,(hl)"}, {"ld      b,a"},
    // 0x48-0x4f
    {"ld      c,b"}, {"ld      c,c"}, {"ld      c,d"}, {"ld      c,e"}, {"ld      c,h"},
    {"ld      c,l"}, {"ld      c,(hl)"}, {"ld      c,a"},
    // 0x50-0x57
    {"ld      d,b"}, {"ld      d,c"}, {"ld      d,d"}, {"ld      d,e"}, {"ld      d,h"},
    {"ld      d,l"}, {"ld      d,(hl)"}, {"ld      d,a"},
    // 0x58-0x5f
    {"ld      e,b"}, {"ld      e,c"}, {"ld      e,d"}, {"ld      e,e"}, {"ld      e,h"},
    {"ld      e,l"}, {"ld      e,(hl)"}, {"ld      e,a"},
    // 0x60-0x67
    {"ld      h,b"}, {"ld      h,c"}, {"ld      h,d"}, {"ld      h,e"}, {"ld      h,h"},
    {"ld      h,l"}, {"ld      h,(hl)"}, {"ld      h,a"},
    // 0x68-0x6f
    {"ld      l,b"}, {"ld      l,c"}, {"ld      l,d"}, {"ld      l,e"}, {"ld      l,h"},
    {"ld      l,l"}, {"ld      l,(hl)"}, {"ld      l,a"},
    // 0x70-0x77
    {"ld      (hl),b"}, {"ld      (hl),c"}, {"ld      (hl),d"}, {"ld      (hl),e"},
    {"ld      (hl),h"}, {"ld      (hl),l"}, {"halt"}, {"ld      (hl),a"},
    // 0x78-0x7f
    {"ld      a,b"}, {"ld      a,c"}, {"ld      a,d"}, {"ld      a,e"}, {"ld      a,h"},
    {"ld      a,l"}, {"ld      a,(hl)"}, {"ld      a,a"},
    // 0x80-0x87
    {"add     a,b"}, {"add     a,c"}, {"add     a,d"}, {"add     a,e"}, {"add     a,h"},
    {"add     a,l"}, {"add     a,(hl)"}, {"add     a,a"},
    // 0x88-0x8f
    {"adc     a,b"}, {"adc     a,c"}, {"adc     a,d"}, {"adc     a,e"}, {"adc     a,h"},
    {"adc     a,l"}, {"adc     a,(hl)"}, {"adc     a,a"},
    // 0x90-0x97
    {"sub     b"}, {"sub     c"}, {"sub     d"}, {"sub     e"}, {"sub     h"}, {"sub     l"},
    {"sub     (hl)"}, {"sub     a"},
    // 0x98-0x9f
    {"sbc     a,b"}, {"sbc     a,c"}, {"sbc     a,d"}, {"sbc     a,e"}, {"sbc     a,h"},
    {"sbc     a,l"}, {"sbc     a,(hl)"}, {"sbc     a,a"},
    // 0xa0-0xa7
    {"and     b"}, {"and     c"}, {"and     d"}, {"and     e"}, {"and     h"}, {"and     l"},
    {"and     (hl)"}, {"and     a"},
    // 0xa8-0xaf
    {"xor     b"}, {"xor     c"}, {"xor     d"}, {"xor     e"}, {"xor     h"}, {"xor     l"},
    {"xor     (hl)"}, {"xor     a"},
    // 0xb0-0xb7
    {"or      b"}, {"or      c"}, {"or      d"}, {"or      e"}, {"or      h"}, {"or      l"},
    {"or      (hl)"}, {"or      a"},
    // 0xb8-0xbf
    {"cp      b"}, {"cp      c"}, {"cp      d"}, {"cp      e"}, {"cp      h"}, {"cp      l"},
    {"cp      (hl)"}, {"cp      a"},
    // 0xc0-0xc7
    {"ret     nz"}, {"pop     bc"}, {"jp      nz,", ADDRESS}, {"jp      ", ADDRESS},
    {"call    nz,", ADDRESS}, {"push    bc"}, {"add     a,", IMMEDIATE_BYTE},
    {"rst     0x00", RESTART},
    // 0xc8-0xcf
    {"ret     z"}, {"ret"}, {"jp      z,", ADDRESS}, {"", BY_HANDLER}, {"call    z,", ADDRESS},
    {"call    ", ADDRESS}, {"adc     a,", IMMEDIATE_BYTE}, {"rst     0x08", RESTART},
    // 0xd0-0xd7
    {"ret     nc"}, {"pop     de"}, {"jp      nc,", ADDRESS}, {"out     (", PORT_BYTE, "),a"},
    {"call    nc,", ADDRESS}, {"push    de"}, {"sub     ", IMMEDIATE_BYTE},
    {"rst     0x10", RESTART},
    // 0xd8-0xdf
    {"ret     c"}, {"exx"}, {"jp      c,", ADDRESS}, {"in      a,(", PORT_BYTE, ")"},
    {"call    c,", ADDRESS}, {"", BY_HANDLER}, {"sbc     a,", IMMEDIATE_BYTE},
    {"rst     0x18", RESTART},
    // 0xe0-0xe7
    {"ret     po"}, {"pop     hl"}, {"jp      po,", ADDRESS}, {"ex      (sp),hl"},
    {"call    po,", ADDRESS}, {"push    hl"}, {"and     ", IMMEDIATE_BYTE},
    {"rst     0x20", RESTART},
    // 0xe8-0xef
    {"ret     pe"}, {"jp      (hl)"}, {"jp      pe,", ADDRESS}, {"ex      de,hl"},
    {"call    pe,", ADDRESS}, {"", BY_HANDLER}, {"xor     ", IMMEDIATE_BYTE},
    {"rst     0x28", RESTART},
    // 0xf0-0xf7
    {"ret     p"}, {"pop     af"}, {"jp      p,", ADDRESS}, {"di"}, {"call    p,", ADDRESS},
    {"push    af"}, {"or      ", IMMEDIATE_BYTE}, {"rst     0x30", RESTART},
    // 0xf8-0xff
    {"ret     m"}, {"ld      sp,hl"}, {"jp      m,", ADDRESS}, {"ei"}, {"call    m,", ADDRESS},
    {"", BY_HANDLER}, {"cp      ", IMMEDIATE_BYTE}, {"rst     0x38", RESTART},
};
// clang-format on

namespace {

// The driver writes a whole text with put_whole_row and the text before an
// operand with put_8_to_16; these are the lengths each one covers.
constexpr bool lengths_fit() {
    for (const opcode_row& row : UNPREFIXED_ROWS) {
        const bool whole = row.kind == NO_OPERAND || row.kind == RESTART;
        if (row.kind == BY_HANDLER) {
            if (row.length != 0) return false;
        } else if (whole ? row.length < 2 : row.length < 8) {
            return false;
        }
    }
    return true;
}
static_assert(lengths_fit(),
              "whole texts have 2 to 15 characters, texts before an operand 8 to 15");

// Only CB, ED and the two index prefixes leave the rows for the handlers.
constexpr bool handlers_only_for_prefixes() {
    for (int opcode = 0; opcode < 256; ++opcode) {
        const bool prefix = opcode == 0xcb || opcode == 0xdd || opcode == 0xed || opcode == 0xfd;
        if ((UNPREFIXED_ROWS[opcode].kind == BY_HANDLER) != prefix) return false;
    }
    return true;
}
static_assert(handlers_only_for_prefixes(), "the prefix bytes, and only they, go to the handlers");

}  // namespace

}  // namespace dir80
