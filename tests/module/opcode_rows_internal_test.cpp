// SPDX-License-Identifier: MIT
// The driver renders the regular unprefixed opcodes from their rows and
// never reaches their handlers; the handlers still render the same opcodes
// after a prefix that they do not use. Both roads must give the same text
// for every opcode, so each is driven here on the same bytes: the driver
// through decoder.disassemble, the handler through decode, as the driver
// would call it for that opcode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/opcode_rows.h"
#include "engine/z80dis.h"
#include "support/test_host.h"

namespace {

using dir80::UNPREFIXED_ROWS;
using test_support::reset_options;
using test_support::test_host;

constexpr uint16_t AT = 0x4000;

TEST(opcode_rows, every_row_renders_as_its_handler_does) {
    // Operand bytes with and without a character comment, both signs of a
    // relative jump, and a word whose target is named and holds bytes.
    const uint8_t operands[][2] = {{0x00, 0x00}, {0x41, 0x80}, {0x7f, 0xc0}, {0xfe, 0x12}};
    for (const char* options : {"noop,noill,nosym", "noop,noill,sym,mtx"}) {
        reset_options(options);
        for (int opcode = 0; opcode < 256; ++opcode) {
            if (UNPREFIXED_ROWS[opcode].kind == dir80::BY_HANDLER) continue;
            for (const auto& operand : operands) {
                test_host host;
                host.use();
                host.poke(AT, {static_cast<uint8_t>(opcode), operand[0], operand[1], 0x00});
                host.poke(0x8041, {0x41, 0x42});
                host.name(0x8041, "named");
                host.name(0xc07f, "far", 3);
                dir80::z80dis decoder;
                char row_text[512];
                uint16_t row_cursor = AT;
                ASSERT_EQ(decoder.disassemble(&row_cursor, row_text), 1);

                char handler_text[512];
                uint16_t handler_cursor = AT + 1;
                decoder.state = 0;
                ASSERT_EQ(
                    decoder.decode(static_cast<uint8_t>(opcode), &handler_cursor, handler_text), 1);
                char where[64];
                std::snprintf(where, sizeof where, "opcode 0x%02x %02x %02x with %s", opcode,
                              operand[0], operand[1], options);
                EXPECT_STREQ(row_text, handler_text) << where;
                EXPECT_EQ(row_cursor, handler_cursor) << where;
            }
        }
    }
    reset_options();
}

}  // namespace
