// SPDX-License-Identifier: MIT
// The ED handler driven directly, beneath the entry points, for what only
// the decoder shows: the state bits it leaves and where it leaves the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "engine/z80dis.h"
#include "extended_fixture.h"

namespace {

using dir80::ST_DISP;
using dir80::ST_ILL_PREFIX;
using dir80::ST_IX;
using dir80::ST_IY;
using dir80::ST_LONG_FORM;
using extended_tests::AT;
using extended_tests::extended;

// The handler on its own, to see which state bits it leaves behind.
TEST_F(extended, leaves_the_state_bits_its_group_calls_for) {
    struct state_case {
        uint8_t prefix_bits;
        std::vector<uint8_t> after_ed;
        const char* text;
        uint8_t state_after;
    };
    const state_case cases[] = {
        {ST_IX, {0x44}, "neg", ST_IX},
        {ST_IY, {0x00}, "db      0xed,0x00", ST_IY},
        {ST_IX, {0x62}, "sbc     hl,hl", ST_IX},
        {0, {0x63, 0x00, 0x80}, "ld      (0x8000),hl", ST_LONG_FORM},
        {ST_IX, {0x63, 0x00, 0x80}, "ld      (0x8000),ix", ST_LONG_FORM},
        {ST_IY, {0x6b, 0x00, 0x80}, "ld      iy,(0x8000) ; =0x1234", ST_LONG_FORM},
        {ST_IX, {0x53, 0x00, 0x80}, "ld      (0x8000),de", ST_IX},
        {0, {0x78}, "in      a,(c)", 0},
        {ST_IX, {0x78}, "in      a,(c)", ST_IX | ST_ILL_PREFIX},
        {ST_IY, {0x41}, "out     (c),b", ST_IY | ST_ILL_PREFIX},
        // Marked although forming the operand clears the prefix bit.
        {ST_IX, {0x70, 0x05}, "in      (ix+0x05),(c)", ST_ILL_PREFIX},
        {ST_IY, {0x71, 0xfe}, "out     (c),(iy-0x02)", ST_ILL_PREFIX},
    };
    for (const state_case& c : cases) {
        host.poke(AT, c.after_ed);
        dir80::z80dis decoder;
        decoder.state = c.prefix_bits;
        uint16_t cursor = AT;
        char text[256];
        ASSERT_EQ(decoder.decode(0xed, &cursor, text), 1) << c.text;
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(decoder.state, c.state_after) << c.text;
        EXPECT_EQ(cursor, AT + c.after_ed.size()) << c.text;
        EXPECT_EQ(decoder.state & ST_DISP, 0) << c.text;
    }
}

}  // namespace
