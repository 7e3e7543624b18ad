// SPDX-License-Identifier: MIT
// The CB handler driven directly, beneath the entry points, for what only
// the decoder shows: the state bits it leaves and where it leaves the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "bit_shift_fixture.h"
#include "engine/z80dis.h"

namespace {

using bit_shift_tests::AT;
using bit_shift_tests::bit_shift;
using dir80::ST_DISP;
using dir80::ST_ILL_SHIFT;
using dir80::ST_IX;
using dir80::ST_IY;

// The handler on its own, to see which state bits it leaves behind.
TEST_F(bit_shift, leaves_the_state_bits_its_operand_and_selector_call_for) {
    struct state_case {
        uint8_t prefix_bits;
        std::vector<uint8_t> after_cb;  // displacement (under a prefix) and final byte
        const char* text;
        uint8_t state_after;
    };
    const state_case cases[] = {
        {0, {0x11}, "rl      c", 0},
        {0, {0x7e}, "bit     7,(hl)", 0},
        {0, {0x30}, "???     b", ST_ILL_SHIFT},
        {0, {0x37}, "???     a", ST_ILL_SHIFT},
        {ST_IX, {0x05, 0x46}, "bit     0,(ix+0x05)", 0},
        {ST_IY, {0xfe, 0xc6}, "set     0,(iy-0x02)", 0},
        {ST_IX, {0x05, 0x36}, "???     (ix+0x05)", ST_ILL_SHIFT},
        {ST_IX, {0x05, 0x00}, "rlc     b", ST_IX | ST_DISP},
        {ST_IY, {0x05, 0x34}, "???     h", ST_IY | ST_DISP | ST_ILL_SHIFT},
    };
    for (const state_case& c : cases) {
        host.poke(AT, c.after_cb);
        dir80::z80dis decoder;
        decoder.state = c.prefix_bits;
        uint16_t cursor = AT;
        char text[64];
        ASSERT_EQ(decoder.decode(0xcb, &cursor, text), 1) << c.text;
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(decoder.state, c.state_after) << c.text;
        EXPECT_EQ(cursor, AT + c.after_cb.size()) << c.text;
    }
}

}  // namespace
