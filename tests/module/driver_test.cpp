// SPDX-License-Identifier: MIT
// The instruction driver: one prefix, the byte column, annotations, lengths,
// and the host contract at the boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/test_host.h"

namespace {

using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using test_support::test_host;

struct line_case {
    std::vector<uint8_t> bytes;
    const char* line;
    int32_t length;
};

class driver : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        host.use();
    }
    rendered render_at(uint16_t address, const std::vector<uint8_t>& bytes) {
        host.poke(address, bytes);
        return disassemble(address);
    }
    test_host host;
};

TEST_F(driver, renders_the_worked_examples_with_column_and_annotations) {
    const line_case cases[] = {
        {{0x00}, "@00       nop", 1},
        {{0x3e, 0x41}, "@3e41     ld      a,0x41 ; ='A'", 2},
        {{0xdd, 0x21, 0x34, 0x12}, "@dd213412 ld      ix,0x1234", 4},
        {{0xdd, 0x00}, "@dd00     nop", 2},
        {{0xdd, 0xdd, 0x00}, "@dddd     db      0xdd", 2},
        {{0xdd, 0xfd}, "@ddfd     db      0xfd", 2},
        {{0xcb, 0x30}, "@cb30     ???     b illegal-shift/rotate-op", 2},
        {{0xed, 0x63, 0x00, 0x80}, "@ed630080 ld      (0x8000),hl long-form", 4},
        {{0xdd, 0xed, 0x40}, "@dded40   in      b,(c) illegal-ix/iy-prefix", 3},
    };
    for (const line_case& c : cases) {
        const rendered r = render_at(0x4000, c.bytes);
        EXPECT_EQ(r.result, 1) << c.line;
        EXPECT_EQ(r.text, c.line);
        EXPECT_EQ(r.length, c.length) << c.line;
    }
}

TEST_F(driver, options_drop_the_column_or_the_annotations) {
    struct option_case {
        const char* options;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    const option_case cases[] = {
        {"noop", {0x3e, 0x41}, "ld      a,0x41 ; ='A'"},
        {"noop", {0xcb, 0x30}, "???     b illegal-shift/rotate-op"},
        {"noill", {0xcb, 0x30}, "@cb30     ???     b"},
        {"noop,noill", {0xcb, 0x30}, "???     b"},
        {"noill", {0xed, 0x63, 0x00, 0x80}, "@ed630080 ld      (0x8000),hl"},
        {"noop,noill", {0xdd, 0xed, 0x40}, "in      b,(c)"},
    };
    for (const option_case& c : cases) {
        reset_options(c.options);
        const rendered r = render_at(0x4000, c.bytes);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.text, c.line) << "options " << c.options;
    }
}

TEST_F(driver, a_second_prefix_is_a_data_byte_and_nothing_after_it_is_read) {
    const line_case cases[] = {
        {{0xdd, 0xdd}, "@dddd     db      0xdd", 2},
        {{0xfd, 0xdd}, "@fddd     db      0xdd", 2},
        {{0xdd, 0xfd}, "@ddfd     db      0xfd", 2},
        {{0xfd, 0xfd}, "@fdfd     db      0xfd", 2},
    };
    for (const line_case& c : cases) {
        host.refuse(0x4002);
        const rendered r = render_at(0x4000, c.bytes);
        EXPECT_EQ(r.text, c.line);
        EXPECT_EQ(r.length, c.length);
    }
}

TEST_F(driver, the_column_is_exactly_ten_characters_whatever_the_buffer_held) {
    host.poke(0x4000, {0x00});
    for (char fill : {'\0', 'x'}) {
        char line[512];
        std::memset(line, fill, sizeof line);
        int32_t length = 0;
        ASSERT_EQ(vodis_disassemble(0x4000, &length, line), 1);
        EXPECT_STREQ(line, "@00       nop");
    }
    // A line left by an earlier, longer instruction does not show through.
    char line[512];
    int32_t length = 0;
    host.poke(0x5000, {0xcb, 0x30});
    ASSERT_EQ(vodis_disassemble(0x5000, &length, line), 1);
    ASSERT_EQ(vodis_disassemble(0x4000, &length, line), 1);
    EXPECT_STREQ(line, "@00       nop");
}

TEST_F(driver, an_instruction_across_0xffff_wraps_in_its_column_and_length) {
    host.poke(0xffff, {0x21});
    host.poke(0x0000, {0x34, 0x12});
    const rendered r = disassemble(0xffff);
    EXPECT_EQ(r.text, "@213412   ld      hl,0x1234");
    EXPECT_EQ(r.length, 3);
    const std::vector<uint16_t> rendering_reads(host.reads().begin(), host.reads().begin() + 3);
    EXPECT_EQ(rendering_reads, (std::vector<uint16_t>{0xffff, 0x0000, 0x0001}));
}

TEST_F(driver, only_the_low_sixteen_bits_of_an_address_count) {
    host.poke(0x2345, {0xc3, 0x00, 0x40});
    const rendered r = disassemble(0x12345);
    EXPECT_EQ(r.text, "@c30040   jp      0x4000");
    int32_t target = 0;
    EXPECT_EQ(vodis_ref_code(0x12345, &target), 1);
    EXPECT_EQ(target, 0x4000);
    host.poke(0x2345, {0x21, 0x00, 0xc0});
    EXPECT_EQ(vodis_ref_data(0xffff2345u, &target), 1);
    EXPECT_EQ(target, 0xc000);
}

TEST_F(driver, refused_reads_fail_the_call_and_leave_the_length) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        uint16_t refused;
        const char* what;
    };
    const refusal_case cases[] = {
        {{0x00}, 0x4000, "the first byte"},
        {{0xdd, 0x00}, 0x4001, "the byte after a DD prefix"},
        {{0xfd, 0x00}, 0x4001, "the byte after an FD prefix"},
        {{0xc3, 0x00, 0x40}, 0x4002, "an operand byte"},
    };
    for (const refusal_case& c : cases) {
        test_host fresh;
        fresh.use();
        fresh.poke(0x4000, c.bytes);
        fresh.refuse(c.refused);
        char line[512] = "earlier line";
        int32_t length = 99;
        EXPECT_EQ(vodis_disassemble(0x4000, &length, line), 0) << c.what;
        EXPECT_EQ(length, 99) << c.what;
    }
}

// The column shows the bytes the instruction's own reads fetched: no byte
// is read a second time for it, so a host that would refuse a second read
// of any address still gets the whole line, across 0xffff too.
TEST_F(driver, the_column_reads_no_byte_again) {
    static std::vector<int> reads_of;
    struct refusing_second_reads {
        static int DIR80_CALLBACK read(uint32_t address, uint8_t* value) {
            if (++reads_of[address & 0xffff] > 1) return 0;
            return test_host::read_mem(address, value);
        }
    };
    const line_case cases[] = {
        {{0x00}, "@00       nop", 1},
        {{0x3e, 0x41}, "@3e41     ld      a,0x41 ; ='A'", 2},
        {{0xc3, 0x00, 0x40}, "@c30040   jp      0x4000", 3},
        {{0xdd, 0x36, 0x05, 0x41}, "@dd360541 ld      (ix+0x05),0x41 ; ='A'", 4},
        {{0xfd, 0xcb, 0x05, 0xc6}, "@fdcb05c6 set     0,(iy+0x05)", 4},
        {{0xed, 0x63, 0x00, 0x80}, "@ed630080 ld      (0x8000),hl long-form", 4},
        {{0xcb, 0x30}, "@cb30     ???     b illegal-shift/rotate-op", 2},
    };
    int32_t reserved = 0;
    vodis_init(&refusing_second_reads::read, &test_host::get_symbol, &reserved);
    for (uint16_t at : {uint16_t{0x4000}, uint16_t{0xfffe}}) {
        for (const line_case& c : cases) {
            reads_of.assign(65536, 0);
            host.poke(at, c.bytes);
            char line[512];
            int32_t length = 0;
            ASSERT_EQ(vodis_disassemble(at, &length, line), 1) << c.line;
            EXPECT_STREQ(line, c.line);
            EXPECT_EQ(length, c.length) << c.line;
        }
    }
}

TEST_F(driver, the_session_survives_term_and_keeps_options_across_init) {
    host.poke(0x4000, {0x00});
    vodis_term();
    EXPECT_EQ(disassemble(0x4000).text, "@00       nop");

    const char* message = nullptr;
    ASSERT_EQ(vodis_options("noop", &message), 1);
    int32_t reserved = -42;
    EXPECT_EQ(vodis_init(&test_host::read_mem, &test_host::get_symbol, &reserved), 1);
    EXPECT_EQ(reserved, -42);
    EXPECT_EQ(disassemble(0x4000).text, "nop");
}

TEST_F(driver, a_repeated_init_installs_the_new_callbacks) {
    test_host other;
    other.poke(0x4000, {0xc9});
    host.poke(0x4000, {0x00});
    EXPECT_EQ(disassemble(0x4000).text, "@00       nop");
    other.use();
    EXPECT_EQ(disassemble(0x4000).text, "@c9       ret");
    for (int i = 0; i < 1000; ++i) other.use();
    EXPECT_EQ(disassemble(0x4000).text, "@c9       ret");
}

TEST_F(driver, null_callbacks_read_as_refusals_and_no_symbols) {
    int32_t reserved = 0;
    vodis_init(nullptr, nullptr, &reserved);
    char line[512];
    int32_t length = 3;
    EXPECT_EQ(vodis_disassemble(0x4000, &length, line), 0);
    EXPECT_EQ(length, 3);
    vodis_init(&test_host::read_mem, nullptr, &reserved);
    host.poke(0x4000, {0xc3, 0x00, 0x80});
    EXPECT_EQ(disassemble(0x4000).text, "@c30080   jp      0x8000");
}

}  // namespace
