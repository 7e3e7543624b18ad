// SPDX-License-Identifier: MIT
// Instruction texts as assembler source: which stand, which are rewritten,
// and which must become db. The texts are the module's, without byte column.
#include "output/assembler_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

constexpr const char* DB = "(db)";

struct text_case {
    std::vector<uint8_t> bytes;
    const char* text;
    const char* source;  // DB: no text reassembles these bytes
    uint16_t address = 0x4000;
    bool restart_parameters = false;
};

void check(const text_case& c) {
    const std::optional<std::string> source =
        assembler_text(c.text, c.bytes.data(), c.bytes.size(), c.address, c.restart_parameters);
    EXPECT_EQ(source.value_or(DB), c.source) << c.text << " at " << std::hex << c.address;
}

TEST(assembler_text, documented_instructions_stand_as_the_module_writes_them) {
    const text_case cases[] = {
        {{0x00}, "nop", "nop"},
        {{0x3e, 0x27}, "ld      a,0x27 ; ='''", "ld      a,0x27 ; ='''"},
        {{0x08}, "ex      af,af'", "ex      af,af'"},
        {{0xdd, 0x66, 0x05}, "ld      h,(ix+0x05)", "ld      h,(ix+0x05)"},
        {{0xdd, 0xe9}, "jp      (ix)", "jp      (ix)"},
        {{0xfd, 0xe3}, "ex      (sp),iy", "ex      (sp),iy"},
        {{0xcb, 0x11}, "rl      c", "rl      c"},
        {{0x2a, 0x00, 0x80},
         "ld      hl,(0x8000) ; =0x1234{table}",
         "ld      hl,(0x8000) ; =0x1234{table}"},
        {{0xed, 0x4b, 0x00, 0x80},
         "ld      bc,(0x8000) ; =0x1234",
         "ld      bc,(0x8000) ; =0x1234"},
        {{0xed, 0x46}, "im 0", "im 0"},
        {{0xed, 0x78}, "in      a,(c)", "in      a,(c)"},
        {{0xed, 0x00}, "db      0xed,0x00", "db      0xed,0x00"},
        {{0xff}, "rst     0x38", "rst     0x38", 0x4000, true},
        {{0xcf}, "rst     0x08", "rst     0x08"},
        {{0xc3, 0x00, 0x40}, "jp      start", "jp      start", 0xfffd},
    };
    for (const text_case& c : cases) check(c);
}

TEST(assembler_text, symbol_notes_become_operands_and_bare_index_operands_get_a_displacement) {
    const text_case cases[] = {
        {{0x21, 0x00, 0x80}, "ld      hl,0x8000{buffer}", "ld      hl,buffer"},
        {{0x01, 0x05, 0x80}, "ld      bc,0x8005{buffer+0x0005}", "ld      bc,buffer+0x0005"},
        {{0xdd, 0x21, 0x38, 0x40}, "ld      ix,0x4038{greeting}", "ld      ix,greeting"},
        {{0x31, 0x00, 0x80}, "ld      sp,0x8000", "ld      sp,0x8000"},
        {{0xdd, 0x86, 0x00}, "add     a,(ix)", "add     a,(ix+0x00)"},
        {{0xfd, 0x36, 0x00, 0x28}, "ld      (iy),0x28 ; ='('", "ld      (iy+0x00),0x28 ; ='('"},
        {{0xdd, 0xcb, 0x00, 0x46}, "bit     0,(ix)", "bit     0,(ix+0x00)"},
        {{0xfd, 0x34, 0x00}, "inc     (iy)", "inc     (iy+0x00)"},
    };
    for (const text_case& c : cases) check(c);
}

TEST(assembler_text, prefixes_that_no_operand_uses_become_db) {
    const text_case cases[] = {
        {{0xdd, 0x00}, "nop", DB},
        {{0xdd, 0x44}, "ld      b,h", DB},  // the processor reads ld b,ixh
        {{0xfd, 0x26, 0x0a}, "ld      h,0x0a", DB},
        {{0xdd, 0x76}, "halt", DB},
        {{0xdd, 0x18, 0x00}, "jr      0x4003", DB},
        {{0xdd, 0x01, 0x34, 0x12}, "ld      bc,0x1234", DB},
        {{0xdd, 0xdd}, "db      0xdd", DB},
        {{0xdd, 0xfd}, "db      0xfd", DB},
        {{0xfd, 0xcf}, "rst     0x08", DB},
        {{0xdd, 0xcb, 0x05, 0x00}, "rlc     b", DB},
        {{0xdd, 0xcb, 0x05, 0x46}, "bit     0,(ix+0x05)", "bit     0,(ix+0x05)"},
        {{0xdd, 0xed, 0x44}, "neg", DB},
        {{0xdd, 0xed, 0x63, 0x34, 0x12}, "ld      (0x1234),ix long-form", DB},
        {{0xdd, 0xed, 0x78}, "in      a,(c) illegal-ix/iy-prefix", DB},
    };
    for (const text_case& c : cases) check(c);
}

TEST(assembler_text, undocumented_and_long_forms_become_db) {
    const text_case cases[] = {
        {{0xcb, 0x30}, "???     b illegal-shift/rotate-op", DB},
        {{0xcb, 0x37}, "???     a", DB},
        {{0xdd, 0xcb, 0x05, 0x36}, "???     (ix+0x05) illegal-shift/rotate-op", DB},
        {{0xed, 0x63, 0x34, 0x12}, "ld      (0x1234),hl long-form", DB},
        {{0xed, 0x6b, 0x00, 0x80}, "ld      hl,(0x8000) ; =0x1234 long-form", DB},
        {{0xed, 0x70}, "in      (hl),(c)", DB},
        {{0xed, 0x71}, "out     (c),(hl)", DB},
    };
    for (const text_case& c : cases) check(c);
}

TEST(assembler_text, restart_parameters_become_db) {
    const text_case cases[] = {
        {{0xcf}, "rst     0x08{dehl}", DB, 0x4000, true},
        {{0xef, 0x05}, "rst     0x28{err},0x05", DB, 0x4000, true},
        {{0xd7, 0x41}, "rst     0x10{scn},0x41{vs1}", DB, 0x4000, true},
        {{0xd7}, "rst     0x10", "rst     0x10", 0x4000, false},
    };
    for (const text_case& c : cases) check(c);
}

TEST(assembler_text, what_wraps_past_ffff_becomes_db) {
    const text_case cases[] = {
        {{0x18, 0xfe}, "jr      0x4000", "jr      0x4000", 0x4000},
        {{0x18, 0x7f}, "jr      0x4081", "jr      0x4081", 0x4000},
        {{0x18, 0xfe}, "jr      0x0000", "jr      0x0000", 0x0000},
        {{0x18, 0xfc}, "jr      0xfffc", "jr      0xfffc", 0xfffe},
        {{0x18, 0x05}, "jr      0x0005", DB, 0xfffe},
        {{0x38, 0x7f}, "jr      c,0x0071", DB, 0xfff0},
        {{0x18, 0x80}, "jr      0xff92", DB, 0x0010},
        {{0x10, 0xfd}, "djnz    0xffff", DB, 0x0000},
        {{0x21, 0x00, 0x80}, "ld      hl,0x8000", DB, 0xfffe},
    };
    for (const text_case& c : cases) check(c);
}

}  // namespace
