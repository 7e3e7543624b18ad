// The code and data reference queries: which encodings have a reference,
// what it is, address wrapping, and refused reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "engine/z80dis.h"
#include "host/session.h"
#include "support/test_host.h"

namespace {

using test_support::reset_options;
using test_support::test_host;

// What a reference query returned through its entry point.
struct answer {
    int result;
    int32_t value;
    bool operator==(const answer& other) const {
        return result == other.result && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const answer& a) {
    return out << "{" << a.result << ", 0x" << std::hex << a.value << "}";
}

// The value the host's integer keeps when nothing is stored in it.
constexpr int32_t UNTOUCHED = -7;

answer code_ref(uint32_t address) {
    answer a{0, UNTOUCHED};
    a.result = vodis_ref_code(address, &a.value);
    return a;
}

answer data_ref(uint32_t address) {
    answer a{0, UNTOUCHED};
    a.result = vodis_ref_data(address, &a.value);
    return a;
}

constexpr answer NONE{0, UNTOUCHED};

struct ref_case {
    uint16_t address;
    std::vector<uint8_t> bytes;
    answer expected;
};

class references : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        host.use();
    }
    test_host host;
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

// Each case refuses one byte that the query needs: it fails, and neither the
// host's integer nor the decoder's own result place is written.
TEST_F(references, every_refused_read_gives_no_reference_and_leaves_the_result) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        uint16_t refused;
        bool code;
    };
    host.poke(0x5000, {0x34, 0x12});
    const refusal_case cases[] = {
        {{0xc3, 0x34, 0x12}, 0x4000, true},
        {{0xc3, 0x34, 0x12}, 0x4001, true},
        {{0xc3, 0x34, 0x12}, 0x4002, true},
        {{0xcc, 0x34, 0x12}, 0x4002, true},
        {{0x18, 0x05}, 0x4001, true},
        {{0x10, 0x05}, 0x4001, true},
        {{0xc7}, 0x4000, true},
        {{0x11, 0x00, 0x50}, 0x4000, false},
        {{0x11, 0x00, 0x50}, 0x4001, false},
        {{0x11, 0x00, 0x50}, 0x4002, false},
        {{0xdd, 0x21, 0x00, 0x50}, 0x4001, false},
        {{0xfd, 0x21, 0x00, 0x50}, 0x4003, false},
        {{0x2a, 0x00, 0x50}, 0x4002, false},
        {{0x2a, 0x00, 0x50}, 0x5000, false},
        {{0x2a, 0x00, 0x50}, 0x5001, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x4001, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x4003, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x5001, false},
        {{0xdd, 0xed, 0x7b, 0x00, 0x50}, 0x4002, false},
        {{0xdd, 0xed, 0x7b, 0x00, 0x50}, 0x5000, false},
    };
    for (const refusal_case& c : cases) {
        test_host fresh;
        fresh.use();
        fresh.memory = host.memory;
        fresh.poke(0x4000, c.bytes);
        fresh.refuse(c.refused);
        EXPECT_EQ(c.code ? code_ref(0x4000) : data_ref(0x4000), NONE)
            << "refused 0x" << std::hex << c.refused << " opcode 0x" << int{c.bytes[0]};

        dir80::z80dis* decoder = dir80::session_decoder();
        uint16_t out = 0xbeef;
        const int result =
            c.code ? decoder->ref_code(0x4000, &out) : decoder->ref_data(0x4000, &out);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, 0xbeef) << "refused 0x" << std::hex << c.refused;
    }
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

// The queries decode by themselves: they answer with the handler table
// emptied and leave the per-instruction state as they found it.
TEST_F(references, the_queries_use_neither_the_handler_table_nor_the_state) {
    dir80::z80dis* decoder = dir80::session_decoder();
    std::fill(std::begin(decoder->handlers), std::end(decoder->handlers),
              &dir80::z80dis::handle_data_byte);
    decoder->state = dir80::ST_IY | dir80::ST_LONG_FORM;
    decoder->disp = -3;
    host.poke(0x5000, {0x34, 0x12});
    host.poke(0x4000, {0xed, 0x4b, 0x00, 0x50});
    host.poke(0x4010, {0xc3, 0x00, 0x60});
    host.poke(0x4020, {0x21, 0x00, 0x70});
    EXPECT_EQ(data_ref(0x4000), (answer{1, 0x1234}));
    EXPECT_EQ(code_ref(0x4010), (answer{1, 0x6000}));
    EXPECT_EQ(data_ref(0x4020), (answer{1, 0x7000}));
    EXPECT_EQ(decoder->state, dir80::ST_IY | dir80::ST_LONG_FORM);
    EXPECT_EQ(decoder->disp, -3);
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
