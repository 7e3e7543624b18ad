// SPDX-License-Identifier: MIT
// The operand operations every instruction group shares: register and pair
// names under the index-prefix protocol, the indexed memory operand, and the
// address texts and symbol notes built from the host's symbol callback.
#include "engine/operands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/z80dis.h"
#include "support/test_host.h"

namespace {

using dir80::ST_DISP;
using dir80::ST_IX;
using dir80::ST_IY;
using test_support::reset_options;
using test_support::test_host;

constexpr uint16_t AT = 0x4000;

class operands : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        host.use();
        decoder.state = 0;
    }
    test_host host;
    dir80::z80dis decoder;
};

TEST_F(operands, plain_register_fields_read_nothing_and_leave_a_prefix_pending) {
    const char* const names[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
    for (uint8_t prefix : {uint8_t{0}, ST_IX, ST_IY}) {
        for (uint8_t field = 0; field < 8; ++field) {
            if (prefix && field == 6) continue;  // the indexed operand, below
            decoder.state = prefix;
            uint16_t cursor = AT;
            char out[12];
            ASSERT_EQ(decoder.reg8_operand(field, cursor, out), 1);
            EXPECT_STREQ(out, names[field]) << "field " << int{field};
            EXPECT_EQ(cursor, AT);
            EXPECT_EQ(decoder.state, prefix) << "field " << int{field};
        }
    }
    EXPECT_TRUE(host.reads().empty());
}

TEST_F(operands, the_indexed_operand_takes_its_sign_from_the_displacement) {
    struct indexed_case {
        uint8_t prefix;
        uint8_t displacement;
        const char* text;
    };
    const indexed_case cases[] = {
        {ST_IX, 0x00, "(ix)"},      {ST_IX, 0x01, "(ix+0x01)"}, {ST_IX, 0x05, "(ix+0x05)"},
        {ST_IX, 0x7f, "(ix+0x7f)"}, {ST_IX, 0x80, "(ix-0x80)"}, {ST_IX, 0xfe, "(ix-0x02)"},
        {ST_IX, 0xff, "(ix-0x01)"}, {ST_IY, 0x00, "(iy)"},      {ST_IY, 0x01, "(iy+0x01)"},
        {ST_IY, 0x7f, "(iy+0x7f)"}, {ST_IY, 0x80, "(iy-0x80)"}, {ST_IY, 0xff, "(iy-0x01)"},
    };
    for (const indexed_case& c : cases) {
        host.poke(AT, {c.displacement});
        host.clear_log();
        decoder.state = c.prefix;
        uint16_t cursor = AT;
        char out[12];
        ASSERT_EQ(decoder.reg8_operand(6, cursor, out), 1) << c.text;
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(cursor, AT + 1) << c.text;
        EXPECT_EQ(host.reads(), std::vector<uint16_t>{AT}) << c.text;
        // The operand consumes the prefix and the displacement together.
        EXPECT_EQ(decoder.state, 0) << c.text;
    }
}

TEST_F(operands, the_memory_operand_without_a_prefix_reads_nothing) {
    uint16_t cursor = AT;
    char out[12];
    ASSERT_EQ(decoder.reg8_operand(6, cursor, out), 1);
    EXPECT_STREQ(out, "(hl)");
    EXPECT_EQ(cursor, AT);
    EXPECT_TRUE(host.reads().empty());
}

// The indexed CB form fetches the displacement before its final byte; the
// operand then uses it without reading again.
TEST_F(operands, the_displacement_is_read_once_per_instruction) {
    host.poke(AT, {0xfb, 0x99});
    decoder.state = ST_IY;
    uint16_t cursor = AT;
    ASSERT_EQ(decoder.fetch_displacement(cursor), 1);
    EXPECT_EQ(decoder.state, ST_IY | ST_DISP);
    EXPECT_EQ(decoder.disp, -5);
    ASSERT_EQ(decoder.fetch_displacement(cursor), 1);
    EXPECT_EQ(cursor, AT + 1);

    char out[12];
    ASSERT_EQ(decoder.reg8_operand(6, cursor, out), 1);
    EXPECT_STREQ(out, "(iy-0x05)");
    EXPECT_EQ(cursor, AT + 1);
    EXPECT_EQ(host.reads(), std::vector<uint16_t>{AT});
    EXPECT_EQ(decoder.state, 0);

    // Once consumed, the prefix is gone: a further field 6 is (hl).
    ASSERT_EQ(decoder.reg8_operand(6, cursor, out), 1);
    EXPECT_STREQ(out, "(hl)");
    EXPECT_EQ(host.reads(), std::vector<uint16_t>{AT});
}

TEST_F(operands, fetch_displacement_without_a_prefix_reads_nothing) {
    uint16_t cursor = AT;
    EXPECT_EQ(decoder.fetch_displacement(cursor), 1);
    EXPECT_EQ(cursor, AT);
    EXPECT_EQ(decoder.state, 0);
    EXPECT_TRUE(host.reads().empty());
}

TEST_F(operands, a_refused_displacement_fails_and_writes_no_operand) {
    host.refuse(AT);
    for (uint8_t prefix : {ST_IX, ST_IY}) {
        decoder.state = prefix;
        uint16_t cursor = AT;
        EXPECT_EQ(decoder.fetch_displacement(cursor), 0);
        EXPECT_EQ(cursor, AT + 1);
        EXPECT_EQ(decoder.state, prefix);

        cursor = AT;
        char out[12];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(decoder.reg8_operand(6, cursor, out), 0);
        EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#'));
    }
}

TEST_F(operands, hl_name_consumes_the_prefix_and_leaves_the_displacement_bit) {
    struct hl_case {
        uint8_t state;
        const char* first;
        uint8_t state_after;
    };
    const hl_case cases[] = {
        {0, "hl", 0},
        {ST_IX, "ix", 0},
        {ST_IY, "iy", 0},
        {ST_IX | ST_DISP, "ix", ST_DISP},
    };
    for (const hl_case& c : cases) {
        decoder.state = c.state;
        EXPECT_STREQ(decoder.hl_name(), c.first);
        EXPECT_EQ(decoder.state, c.state_after) << c.first;
        EXPECT_STREQ(decoder.hl_name(), "hl") << "a second request under " << c.first;
    }
}

TEST_F(operands, the_pair_names_by_field_and_prefix) {
    struct pair_case {
        uint8_t state;
        uint8_t field;
        const char* plain;  // pair_name
        const char* sp;     // pair_name_sp
        const char* af;     // pair_name_af
        uint8_t state_after_sp;
    };
    const pair_case cases[] = {
        {0, 0, "bc", "bc", "bc", 0},         {0, 1, "de", "de", "de", 0},
        {0, 2, "hl", "hl", "hl", 0},         {0, 3, "sp", "sp", "af", 0},
        {ST_IX, 0, "bc", "bc", "bc", ST_IX}, {ST_IX, 1, "de", "de", "de", ST_IX},
        {ST_IX, 2, "hl", "ix", "ix", 0},     {ST_IX, 3, "sp", "sp", "af", ST_IX},
        {ST_IY, 2, "hl", "iy", "iy", 0},     {ST_IY, 3, "sp", "sp", "af", ST_IY},
    };
    for (const pair_case& c : cases) {
        const std::string row =
            "field " + std::to_string(c.field) + " state " + std::to_string(c.state);
        decoder.state = c.state;
        EXPECT_STREQ(decoder.pair_name(c.field), c.plain) << row;
        EXPECT_EQ(decoder.state, c.state) << row << ": pair_name never uses the prefix";
        EXPECT_STREQ(decoder.pair_name_sp(c.field), c.sp) << row;
        EXPECT_EQ(decoder.state, c.state_after_sp) << row;
        decoder.state = c.state;
        EXPECT_STREQ(decoder.pair_name_af(c.field), c.af) << row;
        EXPECT_EQ(decoder.state, c.state_after_sp) << row;
    }
}

// The CB group pads these to the mnemonic field with five blanks, so each
// entry must be exactly three characters.
TEST_F(operands, the_cb_name_tables_hold_three_character_mnemonics) {
    const char* const shifts[8] = {"rlc", "rrc", "rl ", "rr ", "sla", "sra", "???", "srl"};
    const char* const bits[4] = {"???", "bit", "res", "set"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(dir80::shift_ops[i], shifts[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(dir80::bit_ops[i], bits[i]) << i;
}

struct symbol_case {
    const char* what;
    bool named;
    std::string name;
    int32_t offset;
    const char* address_text;
    const char* note;
};

class symbol_texts : public operands {
protected:
    // Both texts for one host answer, built in buffers filled with junk so
    // that a text the module fails to terminate shows.
    void check(const symbol_case& c) {
        test_host fresh;
        fresh.use();
        if (c.named) fresh.name(AT, c.name, c.offset);
        char buffer[dir80::SYMBOL_BUFFER_SIZE];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(dir80::format_address(AT, buffer), buffer) << c.what;
        EXPECT_STREQ(buffer, c.address_text) << c.what;
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(dir80::format_symbol_note(AT, buffer), buffer) << c.what;
        EXPECT_STREQ(buffer, c.note) << c.what;
    }
};

TEST_F(symbol_texts, follow_the_host_answer) {
    const symbol_case cases[] = {
        {"no symbol", false, "", 0, "0x4000", ""},
        {"offset 0", true, "start", 0, "start", "{start}"},
        {"positive offset", true, "start", 5, "start+0x0005", "{start+0x0005}"},
        {"offset 0xffff", true, "start", 0xffff, "start+0xffff", "{start+0xffff}"},
        {"offset over 0xffff", true, "start", 0x12345, "start+0x12345", "{start+0x12345}"},
        {"offset 0x10000", true, "start", 0x10000, "start+0x10000", "{start+0x10000}"},
        {"offset -1", true, "start", -1, "start+0xffffffff", "{start+0xffffffff}"},
        {"offset -16", true, "start", -16, "start+0xfffffff0", "{start+0xfffffff0}"},
        {"name starting with $", true, "$temp", 0, "0x4000", ""},
        {"the name $ alone, with an offset", true, "$", 3, "0x4000", ""},
        {"$ inside a name", true, "a$b", 0, "a$b", "{a$b}"},
        {"empty name", true, "", 0, "", "{}"},
        {"empty name with an offset", true, "", 2, "+0x0002", "{+0x0002}"},
    };
    for (const symbol_case& c : cases) check(c);
}

TEST_F(symbol_texts, with_sym_off_the_host_is_not_asked) {
    reset_options("nosym");
    host.name(AT, "start");
    char buffer[dir80::SYMBOL_BUFFER_SIZE];
    EXPECT_STREQ(dir80::format_address(AT, buffer), "0x4000");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(dir80::format_symbol_note(AT, buffer), "");
    EXPECT_TRUE(host.symbol_queries().empty());
}

TEST_F(symbol_texts, a_refusing_host_may_leave_junk_in_the_buffer) {
    struct scribbling {
        static int DIR80_CALLBACK get_symbol(uint32_t, char* name, int32_t* offset) {
            std::strcpy(name, "junk");
            *offset = 7;
            return 0;
        }
    };
    int32_t reserved = 0;
    vodis_init(&test_host::read_mem, &scribbling::get_symbol, &reserved);
    char buffer[dir80::SYMBOL_BUFFER_SIZE];
    EXPECT_STREQ(dir80::format_address(0xbeef, buffer), "0xbeef");
    EXPECT_STREQ(dir80::format_symbol_note(0xbeef, buffer), "");
}

// The host is not told the buffer size. The module gives it far more room
// than a name may take and cuts a longer name to the 198 characters the
// contract allows, so no line outgrows its bound.
TEST_F(symbol_texts, an_overlong_name_is_cut_to_the_contract_limit) {
    const std::string limit(dir80::MAX_SYMBOL_NAME, 'n');
    for (size_t length : {size_t{198}, size_t{199}, size_t{300}, size_t{1000}}) {
        const std::string name = std::string(length - 1, 'n') + "Z";
        const std::string kept = length > dir80::MAX_SYMBOL_NAME ? limit : name;
        test_host fresh;
        fresh.use();
        char buffer[dir80::SYMBOL_BUFFER_SIZE];
        for (int32_t offset : {0, 5}) {
            fresh.name(AT, name, offset);
            const std::string expected = offset ? kept + "+0x0005" : kept;
            const std::string row =
                "name of " + std::to_string(length) + ", offset " + std::to_string(offset);
            EXPECT_EQ(std::string(dir80::format_address(AT, buffer)), expected) << row;
            EXPECT_EQ(std::string(dir80::format_symbol_note(AT, buffer)), "{" + expected + "}")
                << row;
        }
    }
}

}  // namespace
