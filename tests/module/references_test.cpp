// SPDX-License-Identifier: MIT
// The code and data reference queries: which encodings have a reference,
// what it is, address wrapping, and refused reads.
#include <gtest/gtest.h>

#include <ios>
#include <set>
#include <vector>

#include "references_fixture.h"
#include "support/test_host.h"

namespace {

using references_tests::answer;
using references_tests::code_ref;
using references_tests::data_ref;
using references_tests::NONE;
using references_tests::references;
using test_support::reset_options;

struct ref_case {
    uint16_t address;
    std::vector<uint8_t> bytes;
    answer expected;
};

TEST_F(references, code_references_of_the_worked_examples) {
    const ref_case cases[] = {
        {0x4000, {0xc3, 0x34, 0x12}, {1, 0x1234}},
        {0x4000, {0xca, 0x00, 0x80}, {1, 0x8000}},
        {0x4000, {0xcd, 0x00, 0x05}, {1, 0x0500}},
        {0x4000, {0xdc, 0x10, 0x20}, {1, 0x2010}},
        {0x4000, {0x18, 0xfe}, {1, 0x4000}},
        {0x4000, {0x20, 0x05}, {1, 0x4007}},
        {0x4000, {0x10, 0x80}, {1, 0x3f82}},
        {0xfff0, {0x38, 0x7f}, {1, 0x0071}},
        {0x0010, {0x18, 0x80}, {1, 0xff92}},
        {0xfffe, {0x18, 0x00}, {1, 0x0000}},
        {0x4000, {0xef}, {1, 0x0028}},
        {0x4000, {0xc7}, {1, 0x0000}},
        {0x4000, {0xc3, 0xff, 0xff}, {1, 65535}},
        // The operand word of a jump at 0xfffe takes its high byte from 0x0000.
        {0xfffe, {0xc3, 0x34, 0x12}, {1, 0x1234}},
        {0xffff, {0x28, 0x10}, {1, 0x0011}},
        {0x4000, {0xc9}, NONE},
        {0x4000, {0xe9}, NONE},
        {0x4000, {0xdd, 0xe9}, NONE},
        {0x4000, {0xed, 0x4d}, NONE},
        {0x4000, {0x00}, NONE},
        {0x4000, {0xdd, 0xc3, 0x00, 0x00}, NONE},
        {0x4000, {0xfd, 0xcd, 0x00, 0x00}, NONE},
        {0x4000, {0xcb, 0xc7}, NONE},
    };
    for (const ref_case& c : cases) {
        host.poke(c.address, c.bytes);
        EXPECT_EQ(code_ref(c.address), c.expected)
            << "at 0x" << std::hex << c.address << " opcode 0x" << int{c.bytes[0]};
    }
}

TEST_F(references, data_references_of_the_worked_examples) {
    host.poke(0x5000, {0x34, 0x12});
    host.poke(0x6000, {0x78, 0x56});
    // The indirect forms read the word at nn + 1 from 0x0000 when nn is 0xffff.
    host.poke(0xffff, {0xcd});
    host.poke(0x0000, {0xab});
    const ref_case cases[] = {
        {0x4000, {0x21, 0x00, 0xc0}, {1, 0xc000}},
        {0x4000, {0x01, 0x34, 0x12}, {1, 0x1234}},
        {0x4000, {0x11, 0x00, 0x90}, {1, 0x9000}},
        {0x4000, {0x31, 0xff, 0xff}, {1, 65535}},
        {0x4000, {0xdd, 0x21, 0x00, 0x60}, {1, 0x6000}},
        {0x4000, {0xfd, 0x21, 0x00, 0x60}, {1, 0x6000}},
        {0x4000, {0xdd, 0x01, 0x34, 0x12}, {1, 0x1234}},
        {0x4000, {0xfd, 0x31, 0x00, 0x70}, {1, 0x7000}},
        {0x4000, {0x2a, 0x00, 0x50}, {1, 0x1234}},
        {0x4000, {0xdd, 0x2a, 0x00, 0x60}, {1, 0x5678}},
        {0x4000, {0xfd, 0x2a, 0x00, 0x50}, {1, 0x1234}},
        {0x4000, {0xed, 0x4b, 0x00, 0x50}, {1, 0x1234}},
        {0x4000, {0xed, 0x5b, 0x00, 0x60}, {1, 0x5678}},
        {0x4000, {0xed, 0x6b, 0x00, 0x50}, {1, 0x1234}},
        {0x4000, {0xed, 0x7b, 0x00, 0x60}, {1, 0x5678}},
        {0x4000, {0xdd, 0xed, 0x7b, 0x00, 0x60}, {1, 0x5678}},
        {0x4000, {0x2a, 0xff, 0xff}, {1, 0xabcd}},
        {0x4000, {0xed, 0x43, 0x00, 0x50}, NONE},
        {0x4000, {0xed, 0x73, 0x00, 0x50}, NONE},
        {0x4000, {0x22, 0x00, 0x50}, NONE},
        {0x4000, {0x32, 0x00, 0x50}, NONE},
        {0x4000, {0x3a, 0x00, 0x50}, NONE},
        {0x4000, {0x3e, 0x12}, NONE},
        {0x4000, {0xc3, 0x00, 0x40}, NONE},
        {0x4000, {0xdd, 0xdd, 0x21, 0x00, 0x00}, NONE},
        {0x4000, {0xfd, 0xdd, 0x21, 0x00, 0x00}, NONE},
        {0x4000, {0xdd, 0xfd, 0x2a, 0x00, 0x50}, NONE},
    };
    for (const ref_case& c : cases) {
        host.poke(c.address, c.bytes);
        EXPECT_EQ(data_ref(c.address), c.expected)
            << "bytes at 0x" << std::hex << c.address << " from 0x" << int{c.bytes[0]} << " 0x"
            << int{c.bytes.size() > 1 ? c.bytes[1] : 0};
    }
}

TEST_F(references, a_data_reference_wraps_past_0xffff) {
    host.poke(0xffff, {0x21});
    host.poke(0x0000, {0x34, 0x12});
    EXPECT_EQ(data_ref(0xffff), (answer{1, 0x1234}));
    host.poke(0xfffe, {0xdd, 0x21});
    host.poke(0x0000, {0x78, 0x56});
    EXPECT_EQ(data_ref(0xfffe), (answer{1, 0x5678}));
}

// Which first bytes have a code reference, from the table of jumps, calls,
// relative jumps, djnz and restarts.
const std::set<uint8_t> CODE_ABSOLUTE = {0xc3, 0xc2, 0xca, 0xd2, 0xda, 0xe2, 0xea, 0xf2, 0xfa,
                                         0xcd, 0xc4, 0xcc, 0xd4, 0xdc, 0xe4, 0xec, 0xf4, 0xfc};
const std::set<uint8_t> CODE_RELATIVE = {0x10, 0x18, 0x20, 0x28, 0x30, 0x38};
const std::set<uint8_t> CODE_RESTART = {0xc7, 0xcf, 0xd7, 0xdf, 0xe7, 0xef, 0xf7, 0xff};

TEST_F(references, sweep_of_all_first_bytes_for_a_code_reference) {
    for (int op = 0; op < 256; ++op) {
        const uint8_t opcode = static_cast<uint8_t>(op);
        host.poke(0x4000, {opcode, 0x34, 0x12});
        answer expected = NONE;
        if (CODE_ABSOLUTE.count(opcode)) expected = {1, 0x1234};
        if (CODE_RELATIVE.count(opcode)) expected = {1, 0x4036};
        if (CODE_RESTART.count(opcode)) expected = {1, op - 0xc7};
        EXPECT_EQ(code_ref(0x4000), expected) << "opcode 0x" << std::hex << op;
    }
}

// Register-pair loads of an immediate or of the word at nn, with and without
// one index prefix; behind the ED prefix, the four ld rr,(nn) forms.
TEST_F(references, sweep_of_all_first_and_second_bytes_for_a_data_reference) {
    host.poke(0x3412, {0x78, 0x56});
    const std::set<uint8_t> immediate = {0x01, 0x11, 0x21, 0x31};
    for (int op = 0; op < 256; ++op) {
        const uint8_t opcode = static_cast<uint8_t>(op);
        answer expected = NONE;
        if (immediate.count(opcode)) expected = {1, 0x3412};
        if (opcode == 0x2a) expected = {1, 0x5678};

        // A prefix or ED with a zero byte behind it loads nothing.
        host.poke(0x4000, {opcode, 0x12, 0x34, 0x00});
        EXPECT_EQ(data_ref(0x4000), expected) << "opcode 0x" << std::hex << op;
        host.poke(0x4000, {0x00, opcode, 0x12, 0x34, 0x00});
        for (int prefix : {0xdd, 0xfd}) {
            host.poke(0x4000, {static_cast<uint8_t>(prefix)});
            EXPECT_EQ(data_ref(0x4000), expected)
                << "prefix 0x" << std::hex << prefix << " opcode 0x" << op;
        }
        host.poke(0x4000, {0xed, opcode, 0x12, 0x34});
        const bool pair_load = op == 0x4b || op == 0x5b || op == 0x6b || op == 0x7b;
        EXPECT_EQ(data_ref(0x4000), (pair_load ? answer{1, 0x5678} : NONE))
            << "ED 0x" << std::hex << op;
    }
}

// A restart's reference is its address whatever follows it; the parameter
// bytes of the mtx option are not read, and no option changes any answer.
TEST_F(references, options_do_not_change_the_answers) {
    host.poke(0x5000, {0x34, 0x12});
    const ref_case code_cases[] = {
        {0x4000, {0xd7, 0x83, 0x41, 0x42, 0x43}, {1, 0x0010}},
        {0x4000, {0xef, 0x05}, {1, 0x0028}},
        {0x4000, {0xcd, 0x00, 0x50}, {1, 0x5000}},
    };
    const ref_case data_cases[] = {
        {0x4000, {0x2a, 0x00, 0x50}, {1, 0x1234}},
        {0x4000, {0xdd, 0x21, 0x00, 0x50}, {1, 0x5000}},
    };
    for (const char* options : {"", "mtx", "nosym,noop,noill,mtx", "nosym,noop,noill"}) {
        reset_options(options);
        for (const ref_case& c : code_cases) {
            host.poke(c.address, c.bytes);
            host.clear_log();
            EXPECT_EQ(code_ref(c.address), c.expected) << "options " << options;
            const bool reads_word = c.bytes[0] == 0xcd;
            EXPECT_EQ(host.reads().size(), reads_word ? 3u : 1u) << "options " << options;
        }
        for (const ref_case& c : data_cases) {
            host.poke(c.address, c.bytes);
            EXPECT_EQ(data_ref(c.address), c.expected) << "options " << options;
        }
        EXPECT_TRUE(host.symbol_queries().empty());
    }
}

// The indirect forms read the operand word and then the word it points to,
// in that order, and nothing else.
TEST_F(references, an_indirect_load_reads_its_operand_then_the_word_behind_it) {
    host.poke(0x4000, {0xfd, 0x2a, 0x00, 0x50});
    host.poke(0x5000, {0x34, 0x12});
    host.clear_log();
    EXPECT_EQ(data_ref(0x4000), (answer{1, 0x1234}));
    EXPECT_EQ(host.reads(),
              (std::vector<uint16_t>{0x4000, 0x4001, 0x4002, 0x4003, 0x5000, 0x5001}));
}

}  // namespace
