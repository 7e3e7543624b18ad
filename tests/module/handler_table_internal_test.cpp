// SPDX-License-Identifier: MIT
// The opcode handler table and the reads every handler goes through.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/z80dis.h"
#include "session/session.h"
#include "support/test_host.h"

namespace {

using dir80::handler_pattern;
using dir80::HANDLER_PATTERN_COUNT;
using dir80::handler_patterns;
using dir80::OpHandler;
using dir80::z80dis;

bool matches(const char* bits, int opcode) {
    for (int position = 0; position < 8; ++position) {
        const char expected = bits[position];
        const char actual = ((opcode >> (7 - position)) & 1) ? '1' : '0';
        if (expected != 'x' && expected != actual) return false;
    }
    return true;
}

std::vector<size_t> rows_matching(int opcode) {
    std::vector<size_t> rows;
    for (size_t row = 0; row < HANDLER_PATTERN_COUNT; ++row)
        if (matches(handler_patterns[row].bits, opcode)) rows.push_back(row);
    return rows;
}

TEST(handler_table, only_0x76_is_matched_twice_and_only_dd_fd_never) {
    size_t total = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const size_t count = rows_matching(opcode).size();
        total += count;
        if (opcode == 0x76)
            EXPECT_EQ(count, 2u) << "0x76 is ld r,r' overwritten by halt";
        else if (opcode == 0xdd || opcode == 0xfd)
            EXPECT_EQ(count, 0u) << "opcode " << opcode;
        else
            EXPECT_EQ(count, 1u) << "opcode 0x" << std::hex << opcode
                                 << " is matched by an unexpected number of rows";
    }
    EXPECT_EQ(total, 255u);
}

TEST(handler_table, each_entry_holds_the_last_matching_row_or_the_data_byte) {
    test_support::test_host host;
    host.use();
    z80dis decoder;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const std::vector<size_t> rows = rows_matching(opcode);
        const OpHandler expected =
            rows.empty() ? &z80dis::handle_data_byte : handler_patterns[rows.back()].handler;
        EXPECT_TRUE(decoder.handlers[opcode] == expected) << "opcode " << opcode;
    }
    EXPECT_TRUE(decoder.handlers[0x76] != &z80dis::handle_ld_r_r);
    EXPECT_TRUE(decoder.handlers[0x76] == decoder.handlers[0x00]) << "halt has no operands";
    EXPECT_TRUE(decoder.handlers[0xdd] == &z80dis::handle_data_byte);
    EXPECT_TRUE(decoder.handlers[0xfd] == &z80dis::handle_data_byte);
}

TEST(handler_table, set_handlers_stores_in_every_matching_entry_only) {
    test_support::test_host host;
    host.use();
    z80dis decoder;
    const uint8_t all_wild[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    decoder.set_handlers(all_wild, &z80dis::handle_cb);
    for (int opcode = 0; opcode < 256; ++opcode)
        EXPECT_TRUE(decoder.handlers[opcode] == &z80dis::handle_cb) << opcode;

    const uint8_t exact[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    decoder.set_handlers(exact, &z80dis::handle_ed);
    for (int opcode = 0; opcode < 256; ++opcode) {
        const bool is_0x55 = opcode == 0x55;
        EXPECT_EQ(decoder.handlers[opcode] == &z80dis::handle_ed, is_0x55) << opcode;
    }
}

TEST(handler_table, the_data_byte_handler_reads_nothing_and_keeps_the_cursor) {
    test_support::test_host host;
    host.use();
    z80dis decoder;
    char text[32];
    uint16_t cursor = 0x4002;
    EXPECT_EQ(decoder.handle_data_byte(0xdd, &cursor, text), 1);
    EXPECT_STREQ(text, "db      0xdd");
    EXPECT_EQ(cursor, 0x4002);
    EXPECT_TRUE(host.reads().empty());
}

TEST(memory_reads, a_word_at_0xffff_takes_its_high_byte_from_0x0000) {
    test_support::test_host host;
    host.use();
    host.poke(0xffff, {0x34});
    host.poke(0x0000, {0x12});
    uint16_t word = 0;
    EXPECT_EQ(dir80::read_word(0xffff, &word), 1);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(host.reads(), (std::vector<uint16_t>{0xffff, 0x0000}));
}

TEST(memory_reads, a_refused_word_half_leaves_the_word_place_unwritten) {
    struct refusal_case {
        uint16_t refused;
        std::vector<uint16_t> reads;
    };
    const refusal_case cases[] = {
        {0x5000, {0x5000}},  // the high byte is not read after a refused low byte
        {0x5001, {0x5000, 0x5001}},
    };
    for (const refusal_case& c : cases) {
        test_support::test_host host;
        host.use();
        host.refuse(c.refused);
        uint16_t word = 0xbeef;
        EXPECT_EQ(dir80::read_word(0x5000, &word), 0);
        EXPECT_EQ(word, 0xbeef);
        EXPECT_EQ(host.reads(), c.reads);
    }
}

}  // namespace
