// SPDX-License-Identifier: MIT
// Restart instructions: the plain texts, the mtx tags, the error parameter of
// rst 0x28 and the command stream of rst 0x10 with its quoting, length limit
// and refused reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using test_support::test_host;

using bytes = std::vector<uint8_t>;

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bytes repeated_bytes(size_t n, uint8_t value) { return bytes(n, value); }

std::string repeated_text(size_t n, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
}

std::vector<uint16_t> consecutive(uint16_t from, size_t n) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint16_t>(from + i));
    return out;
}

constexpr uint16_t AT = 0x1000;
const std::string SCN = "rst     0x10{scn}";
const std::string CANT_READ = " ... can't read";
// A write-string command with its more bit set and 31 zero data bytes.
const bytes ZERO_STRING = bytes{0xbf} + repeated_bytes(31, 0x00);
const std::string ZERO_STRING_TEXT = ",0xbf{writestr}" + repeated_text(31, ",0x00");

struct restart_case {
    bytes code;
    bool refuse_after;  // the host refuses the byte behind those listed
    std::string line;
    int32_t length;
};

class restart : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options("noop,mtx");
        host.use();
    }
    rendered render_at(uint16_t address, const bytes& code, bool refuse_after = false) {
        test_host fresh;
        fresh.use();
        fresh.poke(address, code);
        if (refuse_after) fresh.refuse(static_cast<uint16_t>(address + code.size()));
        const rendered r = disassemble(address);
        last_reads = fresh.reads();
        host.use();
        return r;
    }
    // Without the byte column, which reads the bytes again, a restart reads
    // exactly its own bytes in order, and then the refused one only where its
    // line says so. The expected line shows whether the column is on.
    void check(const restart_case& c) {
        const rendered r = render_at(AT, c.code, c.refuse_after);
        EXPECT_EQ(r.result, 1) << c.line;
        EXPECT_EQ(r.text, c.line);
        EXPECT_EQ(r.length, c.length) << c.line;
        const bool byte_column = c.line.front() == '@';
        if (!byte_column) {
            const bool noted = c.line.find(CANT_READ) != std::string::npos;
            const size_t read = static_cast<size_t>(c.length) + (noted ? 1 : 0);
            EXPECT_EQ(last_reads, consecutive(AT, read)) << c.line;
        }
    }
    test_host host;
    std::vector<uint16_t> last_reads;
};

TEST_F(restart, the_worked_examples_with_mtx) {
    const restart_case cases[] = {
        {{0xc7}, false, "rst     0x00", 1},
        {{0xcf}, false, "rst     0x08{dehl}", 1},
        {{0xdf}, false, "rst     0x18", 1},
        {{0xef, 0x05}, false, "rst     0x28{err},0x05", 2},
        {{0xef}, true, "rst     0x28 ... can't read", 1},
        {{0xd7, 0x41}, false, SCN + ",0x41{vs1}", 2},
        {{0xd7, 0x4f}, false, SCN + ",0x4f{vs7,cls}", 2},
        {{0xd7, 0x57, 0x99}, false, SCN + ",0x57{vs7}", 2},
        {{0xd7, 0x20, 0xc0}, false, SCN + ",0x20{write},0xc0{writebc}", 3},
        {{0xd7, 0x6b, 0x83, 0x48, 0x69, 0x0d},
         false,
         SCN + ",0x6b{vs3,cls},0x83{writestr},'Hi',0x0d",
         6},
        {{0xd7, 0x85, 0x41, 0x42, 0x07, 0x43, 0x27},
         false,
         SCN + ",0x85{writestr},'AB',0x07,'C''",
         7},
        {{0xd7, 0x83, 0x41, 0x27, 0x42}, false, SCN + ",0x83{writestr},'A'B'", 5},
        {{0xd7, 0x81, 0x27}, false, SCN + ",0x81{writestr},'''", 3},
        {{0xd7, 0x83, 0x20, 0x7e, 0x7f}, false, SCN + ",0x83{writestr},' ~',0x7f", 5},
        {{0xd7, 0x80}, false, SCN + ",0x80{writestr}", 2},
        {{0xd7}, true, SCN + " ... can't read", 1},
        {{0xd7, 0x60}, true, SCN + ",0x60{vs0} ... can't read", 2},
        {{0xd7, 0x84, 0x41}, true, SCN + ",0x84{writestr},'A' ... can't read", 3},
        {{0xd7, 0x27, 0xa0, 0x3f},
         true,
         SCN + ",0x27{write},0xa0{writestr},0x3f{write} ... can't read",
         4},
        {{0xdd, 0xcf}, false, "rst     0x08{dehl}", 2},
    };
    for (const restart_case& c : cases) check(c);
}

TEST_F(restart, the_other_restarts_take_no_parameters_with_mtx) {
    const restart_case cases[] = {
        {{0xc7, 0x05}, false, "rst     0x00", 1}, {{0xdf, 0x05}, false, "rst     0x18", 1},
        {{0xe7, 0x05}, false, "rst     0x20", 1}, {{0xf7, 0x05}, false, "rst     0x30", 1},
        {{0xff, 0x05}, false, "rst     0x38", 1}, {{0xcf, 0x05}, false, "rst     0x08{dehl}", 1},
    };
    for (const restart_case& c : cases) check(c);
}

// Without mtx every restart is one byte, and the next instruction starts at
// what would have been its parameter.
TEST_F(restart, without_mtx_a_restart_is_its_opcode_alone) {
    reset_options("noop");
    const restart_case cases[] = {
        {{0xc7}, false, "rst     0x00", 1},       {{0xcf}, false, "rst     0x08", 1},
        {{0xd7, 0x41}, false, "rst     0x10", 1}, {{0xdf}, false, "rst     0x18", 1},
        {{0xe7}, false, "rst     0x20", 1},       {{0xef, 0x05}, false, "rst     0x28", 1},
        {{0xf7}, false, "rst     0x30", 1},       {{0xff}, false, "rst     0x38", 1},
        {{0xd7}, true, "rst     0x10", 1},        {{0xfd, 0xef}, true, "rst     0x28", 2},
    };
    for (const restart_case& c : cases) check(c);
}

// A prefix lengthens the instruction and changes nothing in its text, and no
// annotation follows.
TEST_F(restart, a_prefix_counts_in_the_length_only) {
    reset_options("mtx,ill");
    const restart_case cases[] = {
        {{0xdd, 0xcf}, false, "@ddcf     rst     0x08{dehl}", 2},
        {{0xfd, 0xef, 0x05}, false, "@fdef05   rst     0x28{err},0x05", 3},
        {{0xdd, 0xd7, 0x41}, false, "@ddd741   rst     0x10{scn},0x41{vs1}", 3},
        {{0xfd, 0xff}, false, "@fdff     rst     0x38", 2},
    };
    for (const restart_case& c : cases) check(c);
}

// The restart address is never a symbol: the host is not asked, whatever it
// knows and whatever the options say.
TEST_F(restart, a_restart_never_asks_for_a_symbol) {
    for (const char* options : {"sym", "sym,mtx"}) {
        reset_options(options);
        test_host named;
        named.use();
        for (uint16_t a = 0; a <= 0x38; ++a) named.name(a, "vector");
        named.name(AT, "here");
        for (int op : {0xc7, 0xcf, 0xd7, 0xdf, 0xe7, 0xef, 0xf7, 0xff}) {
            named.poke(AT, {static_cast<uint8_t>(op), 0x41});
            const rendered r = disassemble(AT);
            EXPECT_EQ(r.text.find("vector"), std::string::npos) << r.text;
        }
        EXPECT_TRUE(named.symbol_queries().empty()) << "options " << options;
    }
}

TEST_F(restart, quoting_of_character_runs) {
    const restart_case cases[] = {
        {{0xd7, 0x82, 0x00, 0x27}, false, SCN + ",0x82{writestr},0x00,'''", 4},
        {{0xd7, 0x82, 0x27, 0x41}, false, SCN + ",0x82{writestr},''A'", 4},
        {{0xd7, 0x82, 0x27, 0x27}, false, SCN + ",0x82{writestr},''''", 4},
        {{0xd7, 0x84, 0x1f, 0x20, 0x7e, 0x7f}, false, SCN + ",0x84{writestr},0x1f,' ~',0x7f", 6},
        {{0xd7, 0x83, 0x41, 0xc1, 0x42}, false, SCN + ",0x83{writestr},'A',0xc1,'B'", 5},
        // A run ends with its command: the next command's text stands between.
        {{0xd7, 0xa1, 0x41, 0x81, 0x42}, false, SCN + ",0xa1{writestr},'A',0x81{writestr},'B'", 5},
        {{0xd7, 0xa1, 0x27, 0x81, 0x27}, false, SCN + ",0xa1{writestr},''',0x81{writestr},'''", 5},
    };
    for (const restart_case& c : cases) check(c);
}

TEST_F(restart, every_kind_and_the_bits_without_effect) {
    const restart_case cases[] = {
        {{0xd7, 0x00}, false, SCN + ",0x00{write}", 2},
        {{0xd7, 0x1f}, false, SCN + ",0x1f{write}", 2},
        {{0xd7, 0xc0}, false, SCN + ",0xc0{writebc}", 2},
        {{0xd7, 0xdf}, false, SCN + ",0xdf{writebc}", 2},
        {{0xd7, 0x50}, false, SCN + ",0x50{vs0}", 2},
        {{0xd7, 0x58}, false, SCN + ",0x58{vs0,cls}", 2},
        {{0xd7, 0x62, 0x6d, 0xe0, 0x3f, 0x1f},
         false,
         SCN + ",0x62{vs2},0x6d{vs5,cls},0xe0{writebc},0x3f{write},0x1f{write}",
         6},
    };
    for (const restart_case& c : cases) check(c);
}

TEST_F(restart, a_refused_byte_deep_in_a_stream_keeps_what_was_read) {
    const restart_case cases[] = {
        {{0xd7, 0xa2, 0x41, 0x42, 0x9f, 0x01},
         true,
         SCN + ",0xa2{writestr},'AB',0x9f{writestr},0x01 ... can't read",
         6},
        {{0xd7, 0xa0, 0x20, 0xe0, 0x60},
         true,
         SCN + ",0xa0{writestr},0x20{write},0xe0{writebc},0x60{vs0} ... can't read",
         5},
        {{0xd7, 0xa0, 0x20, 0xe0},
         true,
         SCN + ",0xa0{writestr},0x20{write},0xe0{writebc} ... can't read",
         4},
        // The more bit is clear: the stream ends and the refused byte is not asked for.
        {{0xd7, 0xa0, 0x20, 0xc0}, true, SCN + ",0xa0{writestr},0x20{write},0xc0{writebc}", 4},
    };
    for (const restart_case& c : cases) check(c);
}

TEST_F(restart, a_stream_still_asking_after_300_characters_is_too_long) {
    const restart_case c{bytes{0xd7} + ZERO_STRING + ZERO_STRING + bytes{0x41}, false,
                         SCN + ZERO_STRING_TEXT + ZERO_STRING_TEXT + " ... too long", 65};
    check(c);
    EXPECT_EQ(c.line.size(), 370u);
}

// 16 zeros and 15 printable bytes bring the text to exactly 300 characters;
// 17 zeros and 11 printable bytes bring it to 301.
const bytes TO_300 = bytes{0xbf} + repeated_bytes(16, 0x00) + repeated_bytes(15, 0x41);
const std::string TO_300_TEXT =
    ",0xbf{writestr}" + repeated_text(16, ",0x00") + ",'" + std::string(15, 'A') + "'";
const bytes TO_301 = bytes{0xbc} + repeated_bytes(17, 0x00) + repeated_bytes(11, 0x41);
const std::string TO_301_TEXT =
    ",0xbc{writestr}" + repeated_text(17, ",0x00") + ",'" + std::string(11, 'A') + "'";

TEST_F(restart, the_limit_lets_300_characters_go_on_and_stops_at_301) {
    ASSERT_EQ((SCN + ZERO_STRING_TEXT + TO_300_TEXT).size(), 300u);
    ASSERT_EQ((SCN + ZERO_STRING_TEXT + TO_301_TEXT).size(), 301u);
    const restart_case cases[] = {
        {bytes{0xd7} + ZERO_STRING + TO_300 + bytes{0x41}, false,
         SCN + ZERO_STRING_TEXT + TO_300_TEXT + ",0x41{vs1}", 66},
        {bytes{0xd7} + ZERO_STRING + TO_301 + bytes{0x41}, false,
         SCN + ZERO_STRING_TEXT + TO_301_TEXT + " ... too long", 62},
        // Without the more bit the stream ends quietly, however long.
        {bytes{0xd7} + ZERO_STRING + TO_300 + bytes{0x9f} + repeated_bytes(31, 0x00), false,
         SCN + ZERO_STRING_TEXT + TO_300_TEXT + ",0x9f{writestr}" + repeated_text(31, ",0x00"), 97},
        {bytes{0xd7} + ZERO_STRING + bytes{0x9c} + repeated_bytes(17, 0x00) +
             repeated_bytes(11, 0x41),
         false, SCN + ZERO_STRING_TEXT + ",0x9c" + TO_301_TEXT.substr(5), 62},
    };
    for (const restart_case& c : cases) check(c);
}

// The longest text, 483 characters, behind the byte column: 494 characters
// of the host's buffer with the NUL, and nothing written after it.
TEST_F(restart, the_longest_line_and_its_byte_column) {
    reset_options("mtx");
    const std::string text =
        SCN + ZERO_STRING_TEXT + TO_300_TEXT + ZERO_STRING_TEXT + " ... too long";
    ASSERT_EQ(text.size(), 483u);
    host.poke(AT, bytes{0xd7} + ZERO_STRING + TO_300 + ZERO_STRING + bytes{0x41});

    char line[1024];
    std::memset(line, '#', sizeof line);
    int32_t length = 0;
    ASSERT_EQ(vodis_disassemble(AT, &length, line), 1);
    EXPECT_EQ(length, 97);
    EXPECT_EQ(std::string(line), "@d7bf0000 " + text);
    EXPECT_EQ(std::strlen(line), 493u);
    EXPECT_EQ(std::string(line + 494, 16), std::string(16, '#'));
}

TEST_F(restart, the_byte_column_shows_four_bytes_and_the_length_counts_all) {
    reset_options("mtx");
    const restart_case cases[] = {
        {{0xd7, 0x6b, 0x83, 0x48, 0x69, 0x0d},
         false,
         "@d76b8348 rst     0x10{scn},0x6b{vs3,cls},0x83{writestr},'Hi',0x0d",
         6},
        {{0xef, 0x05}, false, "@ef05     rst     0x28{err},0x05", 2},
        {{0xd7, 0xa0, 0x20},
         true,
         "@d7a020   rst     0x10{scn},0xa0{writestr},0x20{write} ... can't read",
         3},
    };
    for (const restart_case& c : cases) check(c);
}

TEST_F(restart, parameters_wrap_past_0xffff) {
    rendered r = render_at(0xffff, {0xef});
    EXPECT_EQ(r.text, "rst     0x28{err},0x00");
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(last_reads, (std::vector<uint16_t>{0xffff, 0x0000}));

    test_host wrapping;
    wrapping.use();
    wrapping.poke(0xfffd, {0xd7, 0x83, 0x41});
    wrapping.poke(0x0000, {0x42, 0x43});
    r = disassemble(0xfffd);
    EXPECT_EQ(r.text, SCN + ",0x83{writestr},'ABC'");
    EXPECT_EQ(r.length, 5);
    EXPECT_EQ(wrapping.reads(), consecutive(0xfffd, 5));
}

}  // namespace
