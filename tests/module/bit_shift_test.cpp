// SPDX-License-Identifier: MIT
// The CB group: CB op and the indexed DD CB d op / FD CB d op, where the
// displacement stands before the final byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bit_shift_fixture.h"
#include "support/test_host.h"

namespace {

using bit_shift_tests::AT;
using bit_shift_tests::bit_shift;
using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using test_support::test_host;

struct cb_case {
    std::vector<uint8_t> bytes;
    const char* text;
    int32_t length;
};

TEST_F(bit_shift, renders_one_example_of_each_final_byte_range) {
    const cb_case cases[] = {
        {{0xcb, 0x00}, "rlc     b", 2},      {{0xcb, 0x0e}, "rrc     (hl)", 2},
        {{0xcb, 0x11}, "rl      c", 2},      {{0xcb, 0x1f}, "rr      a", 2},
        {{0xcb, 0x22}, "sla     d", 2},      {{0xcb, 0x2b}, "sra     e", 2},
        {{0xcb, 0x3c}, "srl     h", 2},      {{0xcb, 0x7e}, "bit     7,(hl)", 2},
        {{0xcb, 0x85}, "res     0,l", 2},    {{0xcb, 0xff}, "set     7,a", 2},
        {{0xcb, 0x46}, "bit     0,(hl)", 2}, {{0xcb, 0xbe}, "res     7,(hl)", 2},
    };
    for (const cb_case& c : cases) {
        const rendered r = render(c.bytes);
        EXPECT_EQ(r.result, 1) << c.text;
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST_F(bit_shift, renders_the_worked_examples_with_their_annotations) {
    struct annotated_case {
        std::vector<uint8_t> bytes;
        const char* text;
        const char* line_with_ill;
        int32_t length;
    };
    const annotated_case cases[] = {
        {{0xcb, 0x11}, "rl      c", "rl      c", 2},
        {{0xcb, 0x7e}, "bit     7,(hl)", "bit     7,(hl)", 2},
        {{0xcb, 0x30}, "???     b", "???     b illegal-shift/rotate-op", 2},
        {{0xdd, 0xcb, 0x05, 0x46}, "bit     0,(ix+0x05)", "bit     0,(ix+0x05)", 4},
        {{0xfd, 0xcb, 0xfe, 0xc6}, "set     0,(iy-0x02)", "set     0,(iy-0x02)", 4},
        {{0xdd, 0xcb, 0x00, 0x46}, "bit     0,(ix)", "bit     0,(ix)", 4},
        {{0xdd, 0xcb, 0x80, 0xfe}, "set     7,(ix-0x80)", "set     7,(ix-0x80)", 4},
        {{0xfd, 0xcb, 0x7f, 0x16}, "rl      (iy+0x7f)", "rl      (iy+0x7f)", 4},
        {{0xdd, 0xcb, 0x05, 0x36},
         "???     (ix+0x05)",
         "???     (ix+0x05) illegal-shift/rotate-op",
         4},
        // The prefix bit left pending by a plain register adds nothing.
        {{0xdd, 0xcb, 0x05, 0x00}, "rlc     b", "rlc     b", 4},
    };
    for (const annotated_case& c : cases) {
        reset_options("noop,noill");
        const rendered plain = render(c.bytes);
        EXPECT_EQ(plain.text, c.text);
        EXPECT_EQ(plain.length, c.length) << c.text;
        reset_options("noop");
        const rendered annotated = render(c.bytes);
        EXPECT_EQ(annotated.text, c.line_with_ill);
        EXPECT_EQ(annotated.length, c.length) << c.text;
    }
}

TEST_F(bit_shift, the_byte_column_shows_all_four_bytes_of_an_indexed_form) {
    reset_options();
    EXPECT_EQ(render({0xdd, 0xcb, 0x05, 0x36}).text,
              "@ddcb0536 ???     (ix+0x05) illegal-shift/rotate-op");
    EXPECT_EQ(render({0xcb, 0x11}).text, "@cb11     rl      c");
}

TEST_F(bit_shift, the_displacement_follows_the_sign_rule_under_both_prefixes) {
    struct disp_case {
        uint8_t displacement;
        const char* ix_text;
        const char* iy_text;
    };
    const disp_case cases[] = {
        {0x00, "bit     3,(ix)", "bit     3,(iy)"},
        {0x01, "bit     3,(ix+0x01)", "bit     3,(iy+0x01)"},
        {0x7f, "bit     3,(ix+0x7f)", "bit     3,(iy+0x7f)"},
        {0x80, "bit     3,(ix-0x80)", "bit     3,(iy-0x80)"},
        {0xff, "bit     3,(ix-0x01)", "bit     3,(iy-0x01)"},
    };
    for (const disp_case& c : cases) {
        EXPECT_EQ(render({0xdd, 0xcb, c.displacement, 0x5e}).text, c.ix_text);
        EXPECT_EQ(render({0xfd, 0xcb, c.displacement, 0x5e}).text, c.iy_text);
    }
}

// Expected lines written from the table of final-byte ranges, not from the
// handler's field split.
std::string expected_cb_line(uint8_t final_byte, const char* memory_operand) {
    static const char* const shift_range_names[8] = {"rlc", "rrc", "rl",  "rr",
                                                     "sla", "sra", "???", "srl"};
    static const char* const register_names[8] = {"b", "c", "d", "e", "h", "l", "", "a"};
    std::string line;
    if (final_byte < 0x40) {
        line = shift_range_names[final_byte / 8];
    } else {
        line = final_byte < 0x80 ? "bit" : final_byte < 0xc0 ? "res" : "set";
    }
    line.resize(8, ' ');
    if (final_byte >= 0x40) line += std::to_string((final_byte % 0x40) / 8) + ",";
    const int field = final_byte % 8;
    line += field == 6 ? memory_operand : register_names[field];
    if (final_byte >= 0x30 && final_byte <= 0x37) line += " illegal-shift/rotate-op";
    return line;
}

TEST_F(bit_shift, every_final_byte_is_an_instruction_with_and_without_a_prefix) {
    struct prefix_case {
        std::vector<uint8_t> lead;  // the bytes before the final byte
        const char* memory_operand;
        int32_t length;
    };
    const prefix_case prefixes[] = {
        {{0xcb}, "(hl)", 2},
        {{0xdd, 0xcb, 0xfb}, "(ix-0x05)", 4},
        {{0xfd, 0xcb, 0x22}, "(iy+0x22)", 4},
    };
    for (const prefix_case& p : prefixes) {
        for (int value = 0; value < 256; ++value) {
            const uint8_t final_byte = static_cast<uint8_t>(value);
            std::vector<uint8_t> bytes = p.lead;
            bytes.push_back(final_byte);
            const rendered r = render(bytes);
            SCOPED_TRACE("lead " + std::to_string(p.lead.size()) + " bytes, final byte " +
                         std::to_string(value));
            EXPECT_EQ(r.result, 1);
            EXPECT_NE(r.text.rfind("db", 0), 0u) << r.text;
            EXPECT_EQ(r.text, expected_cb_line(final_byte, p.memory_operand));
            EXPECT_EQ(r.length, p.length);
        }
    }
}

TEST_F(bit_shift, a_plain_register_under_a_prefix_still_consumes_the_displacement) {
    host.poke(AT, {0xdd, 0xcb, 0x05, 0x00, 0xc9});
    host.clear_log();
    const rendered r = disassemble(AT);
    EXPECT_EQ(r.text, "rlc     b");
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(host.reads(), (std::vector<uint16_t>{AT, AT + 1, AT + 2, AT + 3}));
    EXPECT_EQ(disassemble(AT + 4).text, "ret");
}

TEST_F(bit_shift, an_encoding_across_0xffff_wraps) {
    EXPECT_EQ(render({0xcb, 0x7e}, 0xffff).length, 2);
    host.poke(0xfffe, {0xfd, 0xcb});
    host.poke(0x0000, {0x03, 0x4e});
    const rendered r = disassemble(0xfffe);
    EXPECT_EQ(r.text, "bit     1,(iy+0x03)");
    EXPECT_EQ(r.length, 4);
}

TEST_F(bit_shift, a_refused_byte_of_the_encoding_fails_the_call) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        uint16_t refused;
        const char* what;
    };
    const refusal_case cases[] = {
        {{0xcb, 0x00}, AT + 1, "the final byte"},
        {{0xdd, 0xcb, 0x05, 0x46}, AT + 2, "the displacement after DD CB"},
        {{0xfd, 0xcb, 0x05, 0x46}, AT + 2, "the displacement after FD CB"},
        {{0xdd, 0xcb, 0x05, 0x46}, AT + 3, "the final byte after the displacement"},
        {{0xfd, 0xcb, 0x05, 0x00}, AT + 3, "the final byte of a plain register form"},
    };
    for (const refusal_case& c : cases)
        test_support::expect_refused_read_fails(c.bytes, AT, c.refused, c.what);
}

}  // namespace
