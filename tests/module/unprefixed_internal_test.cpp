// SPDX-License-Identifier: MIT
// The main table's handlers driven directly, beneath the entry points, for
// what only the decoder shows: the prefix bits a handler leaves pending, and
// the text buffer a failing handler leaves unwritten.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/z80dis.h"
#include "support/test_host.h"
#include "unprefixed_fixture.h"

namespace {

using test_support::test_host;
using unprefixed_tests::hex_bytes;
using unprefixed_tests::unprefixed;

// add ix,rr names the index register for the destination and, for 29 only,
// the source; a prefix the source does not use stays pending.
TEST_F(unprefixed, add_hl_rr_restores_the_prefix_once_for_the_source) {
    struct pending_case {
        uint8_t prefix;
        uint8_t opcode;
        const char* text;
        uint8_t state_after;
    };
    const pending_case cases[] = {
        {dir80::ST_IX, 0x09, "add     ix,bc", dir80::ST_IX},
        {dir80::ST_IX, 0x29, "add     ix,ix", 0},
        {dir80::ST_IY, 0x39, "add     iy,sp", dir80::ST_IY},
        {dir80::ST_IY, 0x29, "add     iy,iy", 0},
        {0, 0x29, "add     hl,hl", 0},
    };
    dir80::z80dis decoder;
    for (const pending_case& c : cases) {
        decoder.state = c.prefix;
        uint16_t cursor = 0x4001;
        char text[64];
        ASSERT_EQ(decoder.decode(c.opcode, &cursor, text), 1);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(decoder.state, c.state_after) << c.text;
        EXPECT_EQ(cursor, 0x4001) << c.text;
    }
}

// A refused byte of the instruction's own encoding fails the call; the
// handler returns before it writes any text, and the host's length stays.
TEST_F(unprefixed, a_refused_operand_byte_fails_before_any_text_is_written) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        int refused;  // offset from the instruction's first byte
    };
    const refusal_case cases[] = {
        {{0x01, 0x34, 0x12}, 1},
        {{0x31, 0x34, 0x12}, 2},
        {{0xdd, 0x21, 0x34, 0x12}, 3},
        {{0x06, 0x12}, 1},
        {{0xdd, 0x36, 0x05, 0x41}, 2},
        {{0xdd, 0x36, 0x05, 0x41}, 3},
        {{0xdd, 0x34, 0x05}, 2},
        {{0xfd, 0x35, 0x05}, 2},
        {{0xdd, 0x46, 0x05}, 2},
        {{0xfd, 0x70, 0x05}, 2},
        {{0xdd, 0x86, 0x05}, 2},
        {{0x10, 0x05}, 1},
        {{0x18, 0x05}, 1},
        {{0x20, 0x05}, 1},
        {{0x28, 0x05}, 1},
        {{0x30, 0x05}, 1},
        {{0x38, 0x05}, 1},
        {{0xdd, 0x18, 0x05}, 2},
        {{0x22, 0x00, 0x80}, 1},
        {{0x22, 0x00, 0x80}, 2},
        {{0x2a, 0x00, 0x80}, 1},
        {{0xfd, 0x2a, 0x00, 0x80}, 3},
        {{0x32, 0x00, 0x80}, 2},
        {{0x3a, 0x00, 0x80}, 1},
        {{0xc3, 0x00, 0x40}, 1},
        {{0xc2, 0x00, 0x40}, 2},
        {{0xcd, 0x00, 0x40}, 2},
        {{0xfc, 0x00, 0x40}, 1},
        {{0xc6, 0x41}, 1},
        {{0xfe, 0x41}, 1},
        {{0xd3, 0xfe}, 1},
        {{0xdb, 0xfe}, 1},
    };
    dir80::z80dis decoder;
    for (const refusal_case& c : cases) {
        const std::string row = hex_bytes(c.bytes) + "refused at +" + std::to_string(c.refused);
        test_host fresh;
        fresh.use();
        fresh.poke(0x4000, c.bytes);
        fresh.refuse(static_cast<uint16_t>(0x4000 + c.refused));
        char line[512] = "earlier line";
        int32_t length = 99;
        EXPECT_EQ(vodis_disassemble(0x4000, &length, line), 0) << row;
        EXPECT_EQ(length, 99) << row;

        const bool prefixed = c.bytes[0] == 0xdd || c.bytes[0] == 0xfd;
        decoder.state = !prefixed ? 0 : c.bytes[0] == 0xdd ? dir80::ST_IX : dir80::ST_IY;
        uint16_t cursor = prefixed ? 0x4002 : 0x4001;
        char text[64];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(decoder.decode(c.bytes[prefixed ? 1 : 0], &cursor, text), 0) << row;
        EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#')) << row;
    }
}

}  // namespace
