// SPDX-License-Identifier: MIT
// The main opcode table outside CB, ED and the restarts, with its DD and FD
// forms: texts, lengths, comments from memory, symbols, relative targets and
// refused reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "unprefixed_fixture.h"

namespace {

using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using unprefixed_tests::hex_bytes;
using unprefixed_tests::text_case;
using unprefixed_tests::unprefixed;

TEST_F(unprefixed, renders_the_worked_examples) {
    host.poke(0x9000, {0x41, 0x0d});
    const text_case cases[] = {
        {{0x00}, "nop", 1},
        {{0x3e, 0x41}, "ld      a,0x41 ; ='A'", 2},
        {{0x0e, 0x0d}, "ld      c,0x0d", 2},
        {{0xdd, 0x36, 0xfe, 0x20}, "ld      (ix-0x02),0x20 ; =' '", 4},
        {{0xfd, 0x7e, 0x00}, "ld      a,(iy)", 3},
        {{0xdd, 0x66, 0x05}, "ld      h,(ix+0x05)", 3},
        {{0xdd, 0x44}, "ld      b,h", 2},
        {{0xdd, 0x21, 0x34, 0x12}, "ld      ix,0x1234", 4},
        {{0x2a, 0x00, 0x80}, "ld      hl,(0x8000) ; =0x1234", 3},
        {{0x3a, 0x00, 0x90}, "ld      a,(0x9000) ; =0x41 ='A'", 3},
        {{0x3a, 0x01, 0x90}, "ld      a,(0x9001) ; =0x0d", 3},
        {{0xfd, 0x22, 0x00, 0x80}, "ld      (0x8000),iy", 4},
        {{0xdd, 0x29}, "add     ix,ix", 2},
        {{0xfd, 0x09}, "add     iy,bc", 2},
        {{0xdd, 0x86, 0xff}, "add     a,(ix-0x01)", 3},
        {{0x96}, "sub     (hl)", 1},
        {{0xfe, 0x2c}, "cp      0x2c ; =','", 2},
        {{0xca, 0x00, 0x40}, "jp      z,0x4000", 3},
        {{0x18, 0xfe}, "jr      0x4000", 2},
        {{0x10, 0x80}, "djnz    0x3f82", 2},
        {{0xdd, 0x18, 0x00}, "jr      0x4003", 3},
        {{0xe8}, "ret     pe", 1},
        {{0xdd, 0xe5}, "push    ix", 2},
        {{0xf1}, "pop     af", 1},
        {{0xfd, 0xe9}, "jp      (iy)", 2},
        {{0xdd, 0xeb}, "ex      de,hl", 2},
        {{0xdb, 0x41}, "in      a,(0x41)", 2},
        {{0xd3, 0xfe}, "out     (0xfe),a", 2},
        {{0x76}, "halt", 1},
        {{0xdd, 0x76}, "halt", 2},
        {{0xdd, 0x00}, "nop", 2},
        {{0xdd, 0xd9}, "exx", 2},
        {{0xdd, 0x24}, "inc     h", 2},
        {{0xdd, 0x26, 0x0a}, "ld      h,0x0a", 3},
    };
    check_all(0x4000, cases);
    check(0xfffe, {{0x18, 0x05}, "jr      0x0005", 2});
}

TEST_F(unprefixed, pair_groups_show_ix_and_iy_only_for_hl) {
    const text_case cases[] = {
        {{0x01, 0x34, 0x12}, "ld      bc,0x1234", 3},
        {{0x11, 0x34, 0x12}, "ld      de,0x1234", 3},
        {{0x21, 0x34, 0x12}, "ld      hl,0x1234", 3},
        {{0x31, 0x34, 0x12}, "ld      sp,0x1234", 3},
        {{0xfd, 0x21, 0xff, 0xff}, "ld      iy,0xffff", 4},
        {{0xdd, 0x01, 0x34, 0x12}, "ld      bc,0x1234", 4},
        {{0xfd, 0x31, 0x34, 0x12}, "ld      sp,0x1234", 4},
        {{0x03}, "inc     bc", 1},
        {{0x13}, "inc     de", 1},
        {{0x23}, "inc     hl", 1},
        {{0x33}, "inc     sp", 1},
        {{0xdd, 0x23}, "inc     ix", 2},
        {{0xfd, 0x23}, "inc     iy", 2},
        {{0xdd, 0x33}, "inc     sp", 2},
        {{0x0b}, "dec     bc", 1},
        {{0x1b}, "dec     de", 1},
        {{0x2b}, "dec     hl", 1},
        {{0x3b}, "dec     sp", 1},
        {{0xdd, 0x2b}, "dec     ix", 2},
        {{0xfd, 0x2b}, "dec     iy", 2},
        {{0xfd, 0x1b}, "dec     de", 2},
        {{0x09}, "add     hl,bc", 1},
        {{0x19}, "add     hl,de", 1},
        {{0x29}, "add     hl,hl", 1},
        {{0x39}, "add     hl,sp", 1},
        {{0xdd, 0x09}, "add     ix,bc", 2},
        {{0xdd, 0x19}, "add     ix,de", 2},
        {{0xdd, 0x39}, "add     ix,sp", 2},
        {{0xfd, 0x19}, "add     iy,de", 2},
        {{0xfd, 0x29}, "add     iy,iy", 2},
        {{0xfd, 0x39}, "add     iy,sp", 2},
        {{0xc1}, "pop     bc", 1},
        {{0xd1}, "pop     de", 1},
        {{0xe1}, "pop     hl", 1},
        {{0xdd, 0xe1}, "pop     ix", 2},
        {{0xfd, 0xe1}, "pop     iy", 2},
        {{0xdd, 0xf1}, "pop     af", 2},
        {{0xc5}, "push    bc", 1},
        {{0xd5}, "push    de", 1},
        {{0xe5}, "push    hl", 1},
        {{0xf5}, "push    af", 1},
        {{0xfd, 0xe5}, "push    iy", 2},
        {{0xfd, 0xc5}, "push    bc", 2},
        {{0x22, 0x00, 0x80}, "ld      (0x8000),hl", 3},
        {{0xdd, 0x22, 0x00, 0x80}, "ld      (0x8000),ix", 4},
        {{0xdd, 0x2a, 0x00, 0x80}, "ld      ix,(0x8000) ; =0x1234", 4},
        {{0xfd, 0x2a, 0x00, 0x80}, "ld      iy,(0x8000) ; =0x1234", 4},
        {{0xe3}, "ex      (sp),hl", 1},
        {{0xdd, 0xe3}, "ex      (sp),ix", 2},
        {{0xfd, 0xe3}, "ex      (sp),iy", 2},
        {{0xe9}, "jp      (hl)", 1},
        {{0xdd, 0xe9}, "jp      (ix)", 2},
        {{0xf9}, "ld      sp,hl", 1},
        {{0xdd, 0xf9}, "ld      sp,ix", 2},
        {{0xfd, 0xf9}, "ld      sp,iy", 2},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, register_groups_take_the_indexed_operand_only_for_field_6) {
    const text_case cases[] = {
        {{0x40}, "ld      b,b", 1},
        {{0x41}, "ld      b,c", 1},
        {{0x4a}, "ld      c,d", 1},
        {{0x53}, "ld      d,e", 1},
        {{0x5c}, "ld      e,h", 1},
        {{0x65}, "ld      h,l", 1},
        {{0x6f}, "ld      l,a", 1},
        {{0x4e}, "ld      c,(hl)", 1},
        {{0x70}, "ld      (hl),b", 1},
        {{0x77}, "ld      (hl),a", 1},
        {{0x78}, "ld      a,b", 1},
        {{0x7f}, "ld      a,a", 1},
        {{0xdd, 0x46, 0x05}, "ld      b,(ix+0x05)", 3},
        {{0xfd, 0x5e, 0x80}, "ld      e,(iy-0x80)", 3},
        {{0xdd, 0x70, 0xff}, "ld      (ix-0x01),b", 3},
        {{0xfd, 0x77, 0x00}, "ld      (iy),a", 3},
        {{0xdd, 0x74, 0x05}, "ld      (ix+0x05),h", 3},
        {{0xfd, 0x6e, 0x7f}, "ld      l,(iy+0x7f)", 3},
        {{0xdd, 0x6c}, "ld      l,h", 2},
        {{0xfd, 0x65}, "ld      h,l", 2},
        {{0xfd, 0x7f}, "ld      a,a", 2},
        {{0x80}, "add     a,b", 1},
        {{0x89}, "adc     a,c", 1},
        {{0x92}, "sub     d", 1},
        {{0x9b}, "sbc     a,e", 1},
        {{0xa4}, "and     h", 1},
        {{0xad}, "xor     l", 1},
        {{0xb6}, "or      (hl)", 1},
        {{0xbf}, "cp      a", 1},
        {{0x8e}, "adc     a,(hl)", 1},
        {{0xfd, 0xbe, 0x10}, "cp      (iy+0x10)", 3},
        {{0xfd, 0x96, 0x00}, "sub     (iy)", 3},
        {{0xdd, 0x9e, 0x80}, "sbc     a,(ix-0x80)", 3},
        {{0xdd, 0xa6, 0x01}, "and     (ix+0x01)", 3},
        {{0xdd, 0xae, 0x02}, "xor     (ix+0x02)", 3},
        {{0xfd, 0xb6, 0x03}, "or      (iy+0x03)", 3},
        {{0xdd, 0x84}, "add     a,h", 2},
        {{0x04}, "inc     b", 1},
        {{0x0c}, "inc     c", 1},
        {{0x14}, "inc     d", 1},
        {{0x1c}, "inc     e", 1},
        {{0x24}, "inc     h", 1},
        {{0x2c}, "inc     l", 1},
        {{0x34}, "inc     (hl)", 1},
        {{0x3c}, "inc     a", 1},
        {{0xdd, 0x34, 0x05}, "inc     (ix+0x05)", 3},
        {{0xfd, 0x34, 0xfb}, "inc     (iy-0x05)", 3},
        {{0xfd, 0x2c}, "inc     l", 2},
        {{0x05}, "dec     b", 1},
        {{0x0d}, "dec     c", 1},
        {{0x15}, "dec     d", 1},
        {{0x1d}, "dec     e", 1},
        {{0x25}, "dec     h", 1},
        {{0x2d}, "dec     l", 1},
        {{0x35}, "dec     (hl)", 1},
        {{0x3d}, "dec     a", 1},
        {{0xdd, 0x35, 0x00}, "dec     (ix)", 3},
        {{0xfd, 0x35, 0x80}, "dec     (iy-0x80)", 3},
        {{0xdd, 0x25}, "dec     h", 2},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, immediate_bytes_get_a_character_comment_when_printable) {
    const text_case cases[] = {
        {{0x06, 0x12}, "ld      b,0x12", 2},
        {{0x16, 0x1f}, "ld      d,0x1f", 2},
        {{0x1e, 0x20}, "ld      e,0x20 ; =' '", 2},
        {{0x26, 0x7e}, "ld      h,0x7e ; ='~'", 2},
        {{0x2e, 0x7f}, "ld      l,0x7f", 2},
        {{0x36, 0x80}, "ld      (hl),0x80", 2},
        {{0x3e, 0x27}, "ld      a,0x27 ; ='''", 2},
        {{0x3e, 0x00}, "ld      a,0x00", 2},
        {{0x3e, 0xff}, "ld      a,0xff", 2},
        {{0xdd, 0x36, 0x05, 0x41}, "ld      (ix+0x05),0x41 ; ='A'", 4},
        {{0xfd, 0x36, 0xff, 0x00}, "ld      (iy-0x01),0x00", 4},
        {{0xfd, 0x2e, 0x0a}, "ld      l,0x0a", 3},
        {{0xdd, 0x3e, 0x61}, "ld      a,0x61 ; ='a'", 3},
        {{0xc6, 0x41}, "add     a,0x41 ; ='A'", 2},
        {{0xce, 0x00}, "adc     a,0x00", 2},
        {{0xd6, 0x7e}, "sub     0x7e ; ='~'", 2},
        {{0xde, 0x7f}, "sbc     a,0x7f", 2},
        {{0xe6, 0x80}, "and     0x80", 2},
        {{0xee, 0x27}, "xor     0x27 ; ='''", 2},
        {{0xf6, 0x20}, "or      0x20 ; =' '", 2},
        {{0xfe, 0x1f}, "cp      0x1f", 2},
        {{0xdd, 0xfe, 0x2c}, "cp      0x2c ; =','", 3},
        // Port numbers are never characters.
        {{0xdb, 0x41}, "in      a,(0x41)", 2},
        {{0xd3, 0x20}, "out     (0x20),a", 2},
        {{0xfd, 0xdb, 0x41}, "in      a,(0x41)", 3},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, jumps_calls_and_returns_take_their_condition_from_the_opcode) {
    const text_case cases[] = {
        {{0xc3, 0x34, 0x12}, "jp      0x1234", 3},
        {{0xdd, 0xc3, 0x34, 0x12}, "jp      0x1234", 4},
        {{0xc2, 0x34, 0x12}, "jp      nz,0x1234", 3},
        {{0xca, 0x34, 0x12}, "jp      z,0x1234", 3},
        {{0xd2, 0x34, 0x12}, "jp      nc,0x1234", 3},
        {{0xda, 0x34, 0x12}, "jp      c,0x1234", 3},
        {{0xe2, 0x34, 0x12}, "jp      po,0x1234", 3},
        {{0xea, 0x34, 0x12}, "jp      pe,0x1234", 3},
        {{0xf2, 0x34, 0x12}, "jp      p,0x1234", 3},
        {{0xfa, 0x34, 0x12}, "jp      m,0x1234", 3},
        {{0xfd, 0xfa, 0x34, 0x12}, "jp      m,0x1234", 4},
        {{0xcd, 0x34, 0x12}, "call    0x1234", 3},
        {{0xfd, 0xcd, 0x34, 0x12}, "call    0x1234", 4},
        {{0xc4, 0x34, 0x12}, "call    nz,0x1234", 3},
        {{0xcc, 0x34, 0x12}, "call    z,0x1234", 3},
        {{0xd4, 0x34, 0x12}, "call    nc,0x1234", 3},
        {{0xdc, 0x34, 0x12}, "call    c,0x1234", 3},
        {{0xe4, 0x34, 0x12}, "call    po,0x1234", 3},
        {{0xec, 0x34, 0x12}, "call    pe,0x1234", 3},
        {{0xf4, 0x34, 0x12}, "call    p,0x1234", 3},
        {{0xfc, 0x34, 0x12}, "call    m,0x1234", 3},
        {{0xdd, 0xcc, 0x34, 0x12}, "call    z,0x1234", 4},
        {{0xc9}, "ret", 1},
        {{0xc0}, "ret     nz", 1},
        {{0xc8}, "ret     z", 1},
        {{0xd0}, "ret     nc", 1},
        {{0xd8}, "ret     c", 1},
        {{0xe0}, "ret     po", 1},
        {{0xe8}, "ret     pe", 1},
        {{0xf0}, "ret     p", 1},
        {{0xf8}, "ret     m", 1},
        {{0xdd, 0xc0}, "ret     nz", 2},
        {{0xfd, 0xc9}, "ret", 2},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, fixed_texts_are_bare_mnemonics_or_fixed_operands) {
    const text_case cases[] = {
        {{0x02}, "ld      (bc),a", 1},
        {{0x0a}, "ld      a,(bc)", 1},
        {{0x12}, "ld      (de),a", 1},
        {{0x1a}, "ld      a,(de)", 1},
        {{0x07}, "rlca", 1},
        {{0x0f}, "rrca", 1},
        {{0x17}, "rla", 1},
        {{0x1f}, "rra", 1},
        {{0x08}, "ex      af,af'", 1},
        {{0x27}, "daa", 1},
        {{0x2f}, "cpl", 1},
        {{0x37}, "scf", 1},
        {{0x3f}, "ccf", 1},
        {{0xd9}, "exx", 1},
        {{0xeb}, "ex      de,hl", 1},
        {{0xf3}, "di", 1},
        {{0xfb}, "ei", 1},
        {{0xfd, 0x08}, "ex      af,af'", 2},
        {{0xfd, 0xeb}, "ex      de,hl", 2},
        {{0xfd, 0x0a}, "ld      a,(bc)", 2},
        {{0xdd, 0xf3}, "di", 2},
        {{0xfd, 0x76}, "halt", 2},
    };
    check_all(0x4000, cases);
}

// Under a prefix, an instruction that names neither hl nor (hl) renders as
// without it; only the length grows. The list of those that do name them is
// kept here, apart from the module's tables.
TEST_F(unprefixed, a_prefix_changes_nothing_but_the_length_where_hl_is_not_named) {
    const std::vector<int> hl_forms = {0x09, 0x19, 0x21, 0x22, 0x23, 0x29, 0x2a,
                                       0x2b, 0x39, 0xe1, 0xe3, 0xe5, 0xe9, 0xf9};
    auto names_hl = [&](int op) {
        const bool memory_operand =
            op != 0x76 && ((op >= 0x34 && op <= 0x36) ||
                           (op >= 0x40 && op < 0xc0 && ((op & 7) == 6 || (op & 0xf8) == 0x70)));
        return memory_operand || std::find(hl_forms.begin(), hl_forms.end(), op) != hl_forms.end();
    };
    auto elsewhere = [](int op) {
        const bool relative =
            op == 0x10 || op == 0x18 || op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38;
        const bool restart = (op & 0xc7) == 0xc7;
        return relative || restart || op == 0xcb || op == 0xed || op == 0xdd || op == 0xfd;
    };
    for (int op = 0; op < 256; ++op) {
        if (names_hl(op) || elsewhere(op)) continue;
        const std::vector<uint8_t> plain = {static_cast<uint8_t>(op), 0x41, 0x00, 0x80};
        host.poke(0x4001, plain);
        const rendered unprefixed_form = disassemble(0x4001);
        ASSERT_EQ(unprefixed_form.result, 1) << hex_bytes(plain);
        for (uint8_t prefix : {uint8_t{0xdd}, uint8_t{0xfd}}) {
            host.poke(0x4000, {prefix});
            const rendered prefixed = disassemble(0x4000);
            EXPECT_EQ(prefixed.text, unprefixed_form.text) << hex_bytes(plain);
            EXPECT_EQ(prefixed.length, unprefixed_form.length + 1) << hex_bytes(plain);
        }
    }
}

TEST_F(unprefixed, load_comments_show_the_memory_loaded) {
    host.poke(0x9000, {0x20, 0x7e, 0x7f, 0x1f, 0x80, 0x27, 0x00});
    host.poke(0xffff, {0xcd});
    host.poke(0x0000, {0xab});
    const text_case cases[] = {
        {{0x3a, 0x00, 0x90}, "ld      a,(0x9000) ; =0x20 =' '", 3},
        {{0x3a, 0x01, 0x90}, "ld      a,(0x9001) ; =0x7e ='~'", 3},
        {{0x3a, 0x02, 0x90}, "ld      a,(0x9002) ; =0x7f", 3},
        {{0x3a, 0x03, 0x90}, "ld      a,(0x9003) ; =0x1f", 3},
        {{0x3a, 0x04, 0x90}, "ld      a,(0x9004) ; =0x80", 3},
        {{0x3a, 0x05, 0x90}, "ld      a,(0x9005) ; =0x27 ='''", 3},
        {{0x3a, 0x06, 0x90}, "ld      a,(0x9006) ; =0x00", 3},
        {{0xdd, 0x3a, 0x00, 0x90}, "ld      a,(0x9000) ; =0x20 =' '", 4},
        // The word at 0xffff takes its high byte from 0x0000.
        {{0x2a, 0xff, 0xff}, "ld      hl,(0xffff) ; =0xabcd", 3},
        {{0x2a, 0x01, 0x90}, "ld      hl,(0x9001) ; =0x7f7e", 3},
        // Stores get no comment.
        {{0x32, 0x00, 0x90}, "ld      (0x9000),a", 3},
        {{0xfd, 0x32, 0x00, 0x90}, "ld      (0x9000),a", 4},
        {{0x22, 0x00, 0x90}, "ld      (0x9000),hl", 3},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, a_refused_comment_read_drops_the_comment_only) {
    host.refuse(0x9000);
    host.refuse(0xa001);
    const text_case cases[] = {
        {{0x3a, 0x00, 0x90}, "ld      a,(0x9000)", 3},
        {{0x2a, 0x00, 0x90}, "ld      hl,(0x9000)", 3},
        {{0x2a, 0xff, 0x8f}, "ld      hl,(0x8fff)", 3},
        {{0x2a, 0x00, 0xa0}, "ld      hl,(0xa000)", 3},
        {{0xfd, 0x2a, 0x00, 0xa0}, "ld      iy,(0xa000)", 4},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, relative_targets_count_from_the_next_instruction_and_wrap) {
    struct relative_case {
        uint16_t address;
        std::vector<uint8_t> bytes;
        const char* text;
        int32_t length;
    };
    const relative_case cases[] = {
        {0x4000, {0x20, 0x7f}, "jr      nz,0x4081", 2},
        {0x4000, {0x28, 0x80}, "jr      z,0x3f82", 2},
        {0x4000, {0x30, 0x00}, "jr      nc,0x4002", 2},
        {0x4000, {0x38, 0xfe}, "jr      c,0x4000", 2},
        {0x4000, {0x10, 0x05}, "djnz    0x4007", 2},
        {0x4000, {0xfd, 0x10, 0x05}, "djnz    0x4008", 3},
        {0x4000, {0xfd, 0x38, 0xfd}, "jr      c,0x4000", 3},
        {0x4000, {0xdd, 0x20, 0x7f}, "jr      nz,0x4082", 3},
        {0xfffe, {0x18, 0x05}, "jr      0x0005", 2},
        {0x0000, {0x18, 0xfc}, "jr      0xfffe", 2},
        {0x0010, {0x10, 0x80}, "djnz    0xff92", 2},
        {0xffff, {0x28, 0x00}, "jr      z,0x0001", 2},
        {0xfffd, {0xdd, 0x18, 0x7f}, "jr      0x007f", 3},
        {0xff80, {0x30, 0x7f}, "jr      nc,0x0001", 2},
    };
    for (const relative_case& c : cases) {
        host.poke(c.address, c.bytes);
        const rendered r = disassemble(c.address);
        EXPECT_EQ(r.result, 1) << c.text;
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST_F(unprefixed, addresses_show_the_host_symbols_and_immediates_stay_numbers) {
    host.name(0x8000, "buffer");
    host.name(0x1234, "table", 4);
    host.name(0x4000, "start");
    host.name(0x4005, "start", 5);
    host.name(0x3f00, "back", -2);
    host.name(0x9000, "$local");
    host.name(0x0041, "port");
    host.poke(0x8000, {0x34, 0x12});
    const text_case named[] = {
        {{0x21, 0x00, 0x80}, "ld      hl,0x8000{buffer}", 3},
        {{0xdd, 0x21, 0x00, 0x80}, "ld      ix,0x8000{buffer}", 4},
        {{0x01, 0x34, 0x12}, "ld      bc,0x1234{table+0x0004}", 3},
        {{0x31, 0x00, 0x90}, "ld      sp,0x9000", 3},
        {{0x11, 0x00, 0x3f}, "ld      de,0x3f00{back+0xfffffffe}", 3},
        {{0x2a, 0x00, 0x80}, "ld      hl,(buffer) ; =0x1234{table+0x0004}", 3},
        {{0x3a, 0x00, 0x80}, "ld      a,(buffer) ; =0x34 ='4'", 3},
        {{0x32, 0x00, 0x80}, "ld      (buffer),a", 3},
        {{0xfd, 0x22, 0x00, 0x80}, "ld      (buffer),iy", 4},
        {{0xc3, 0x00, 0x40}, "jp      start", 3},
        {{0xcd, 0x05, 0x40}, "call    start+0x0005", 3},
        {{0xda, 0x00, 0x90}, "jp      c,0x9000", 3},
        {{0xc4, 0x00, 0x3f}, "call    nz,back+0xfffffffe", 3},
        {{0x18, 0xfe}, "jr      start", 2},
        {{0x10, 0x03}, "djnz    start+0x0005", 2},
        {{0x3e, 0x41}, "ld      a,0x41 ; ='A'", 2},
        {{0xdb, 0x41}, "in      a,(0x41)", 2},
        {{0xd3, 0x41}, "out     (0x41),a", 2},
    };
    check_all(0x4000, named);
    // Only addresses are looked up; immediates and ports never are.
    for (uint16_t asked : host.symbol_queries()) EXPECT_NE(asked, 0x0041);

    reset_options("noop,nosym");
    host.clear_log();
    const text_case unnamed[] = {
        {{0x21, 0x00, 0x80}, "ld      hl,0x8000", 3},
        {{0x2a, 0x00, 0x80}, "ld      hl,(0x8000) ; =0x1234", 3},
        {{0xc3, 0x00, 0x40}, "jp      0x4000", 3},
    };
    check_all(0x4000, unnamed);
    EXPECT_TRUE(host.symbol_queries().empty());
}

// The longest symbol name that dir80.h lets a host return.
constexpr size_t MAX_SYMBOL_NAME = 198;

// Two names in one line, each far over the limit: each is cut to 198
// characters and the line stays within the bound the host provides for.
TEST_F(unprefixed, overlong_names_keep_the_line_within_its_bound) {
    reset_options();
    const std::string long_name(1000, 'q');
    const std::string cut(MAX_SYMBOL_NAME, 'q');
    host.name(0x8000, long_name);
    host.name(0x1234, long_name, -1);
    host.poke(0x4000, {0x2a, 0x00, 0x80});
    const rendered r = disassemble(0x4000);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.text, "@2a0080   ld      hl,(" + cut + ") ; =0x1234{" + cut + "+0xffffffff}");
    EXPECT_LT(r.text.size(), 512u);
}

TEST_F(unprefixed, lines_with_the_byte_column) {
    reset_options();
    const text_case cases[] = {
        {{0xdd, 0x36, 0x05, 0x41}, "@dd360541 ld      (ix+0x05),0x41 ; ='A'", 4},
        {{0xfd, 0x29}, "@fd29     add     iy,iy", 2},
        {{0x2a, 0x00, 0x80}, "@2a0080   ld      hl,(0x8000) ; =0x1234", 3},
        {{0xfd, 0x7e, 0x00}, "@fd7e00   ld      a,(iy)", 3},
        {{0x10, 0xfe}, "@10fe     djnz    0x4000", 2},
        {{0x76}, "@76       halt", 1},
    };
    check_all(0x4000, cases);
}

TEST_F(unprefixed, an_operand_beyond_the_last_readable_address_fails) {
    host.refuse_from(0x4001);
    for (uint8_t op : {uint8_t{0x3e}, uint8_t{0x21}, uint8_t{0xc3}, uint8_t{0x18}}) {
        host.poke(0x4000, {op});
        EXPECT_EQ(disassemble(0x4000).result, 0) << int{op};
    }
    host.poke(0x4000, {0x23});
    EXPECT_EQ(disassemble(0x4000).text, "inc     hl");
}

}  // namespace
