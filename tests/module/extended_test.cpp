// SPDX-License-Identifier: MIT
// The ED group: fixed texts, the register-pair groups, port input and output
// through c, and the two-byte data line for every other second byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extended_fixture.h"
#include "support/test_host.h"

namespace {

using extended_tests::AT;
using extended_tests::extended;
using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using test_support::test_host;

struct ed_case {
    std::vector<uint8_t> bytes;
    const char* text;
    int32_t length;
};

TEST_F(extended, renders_the_worked_examples_with_their_annotations) {
    struct annotated_case {
        std::vector<uint8_t> bytes;
        const char* text;
        int32_t length;
        const char* line_with_ill;
    };
    const annotated_case cases[] = {
        {{0xed, 0x44}, "neg", 2, "neg"},
        {{0xed, 0x46}, "im 0", 2, "im 0"},
        {{0xed, 0x47}, "ld      i,a", 2, "ld      i,a"},
        {{0xed, 0xb0}, "ldir", 2, "ldir"},
        {{0xed, 0x52}, "sbc     hl,de", 2, "sbc     hl,de"},
        {{0xed, 0x7a}, "adc     hl,sp", 2, "adc     hl,sp"},
        {{0xed, 0x43, 0x00, 0x80}, "ld      (0x8000),bc", 4, "ld      (0x8000),bc"},
        {{0xed, 0x4b, 0x00, 0x80},
         "ld      bc,(0x8000) ; =0x1234",
         4,
         "ld      bc,(0x8000) ; =0x1234"},
        {{0xed, 0x63, 0x34, 0x12}, "ld      (0x1234),hl", 4, "ld      (0x1234),hl long-form"},
        {{0xfd, 0xed, 0x6b, 0x00, 0x40},
         "ld      iy,(0x4000) ; =0x1234",
         5,
         "ld      iy,(0x4000) ; =0x1234 long-form"},
        {{0xdd, 0xed, 0x63, 0x34, 0x12}, "ld      (0x1234),ix", 5, "ld      (0x1234),ix long-form"},
        {{0xdd, 0xed, 0x53, 0x34, 0x12}, "ld      (0x1234),de", 5, "ld      (0x1234),de"},
        {{0xdd, 0xed, 0x42}, "sbc     hl,bc", 3, "sbc     hl,bc"},
        {{0xed, 0x78}, "in      a,(c)", 2, "in      a,(c)"},
        {{0xed, 0x71}, "out     (c),(hl)", 2, "out     (c),(hl)"},
        {{0xdd, 0xed, 0x78}, "in      a,(c)", 3, "in      a,(c) illegal-ix/iy-prefix"},
        {{0xdd, 0xed, 0x70, 0x05},
         "in      (ix+0x05),(c)",
         4,
         "in      (ix+0x05),(c) illegal-ix/iy-prefix"},
        {{0xfd, 0xed, 0x71, 0xfe},
         "out     (c),(iy-0x02)",
         4,
         "out     (c),(iy-0x02) illegal-ix/iy-prefix"},
        {{0xed, 0x00}, "db      0xed,0x00", 2, "db      0xed,0x00"},
        {{0xed, 0xed}, "db      0xed,0xed", 2, "db      0xed,0xed"},
        {{0xdd, 0xed, 0x44}, "neg", 3, "neg"},
    };
    for (const annotated_case& c : cases) {
        reset_options("noop,noill");
        const rendered plain = render(c.bytes);
        EXPECT_EQ(plain.result, 1) << c.text;
        EXPECT_EQ(plain.text, c.text);
        EXPECT_EQ(plain.length, c.length) << c.text;
        reset_options("noop");
        const rendered annotated = render(c.bytes);
        EXPECT_EQ(annotated.text, c.line_with_ill);
        EXPECT_EQ(annotated.length, c.length) << c.text;
    }
}

TEST_F(extended, the_load_form_with_its_word_unreadable_has_no_comment) {
    for (const uint16_t refused : {uint16_t{0x8000}, uint16_t{0x8001}}) {
        test_host fresh;
        fresh.use();
        fresh.poke(AT, {0xed, 0x6b, 0x00, 0x80});
        fresh.poke(0x8000, {0x34, 0x12});
        fresh.refuse(refused);
        const rendered r = disassemble(AT);
        EXPECT_EQ(r.result, 1) << refused;
        EXPECT_EQ(r.text, "ld      hl,(0x8000) long-form") << refused;
        EXPECT_EQ(r.length, 4) << refused;
    }
}

TEST_F(extended, addresses_and_the_stored_word_are_shown_by_symbol) {
    host.name(0x8000, "buffer");
    host.name(0x1234, "table", 4);
    EXPECT_EQ(render({0xed, 0x4b, 0x00, 0x80}).text, "ld      bc,(buffer) ; =0x1234{table+0x0004}");
    EXPECT_EQ(render({0xed, 0x73, 0x00, 0x80}).text, "ld      (buffer),sp");
    reset_options("noop,nosym");
    EXPECT_EQ(render({0xed, 0x4b, 0x00, 0x80}).text, "ld      bc,(0x8000) ; =0x1234");
    reset_options("noop");
    host.name(0x1234, "$local");
    EXPECT_EQ(render({0xed, 0x5b, 0x00, 0x80}).text, "ld      de,(buffer) ; =0x1234");
}

TEST_F(extended, renders_the_fixed_texts_exactly) {
    const ed_case cases[] = {
        {{0xed, 0x44}, "neg", 2},        {{0xed, 0x45}, "retn", 2},
        {{0xed, 0x46}, "im 0", 2},       {{0xed, 0x47}, "ld      i,a", 2},
        {{0xed, 0x4d}, "reti", 2},       {{0xed, 0x4f}, "ld      r,a", 2},
        {{0xed, 0x56}, "im 1", 2},       {{0xed, 0x57}, "ld      a,i", 2},
        {{0xed, 0x5e}, "im 2", 2},       {{0xed, 0x5f}, "ld      a,r", 2},
        {{0xed, 0x67}, "rrd", 2},        {{0xed, 0x6f}, "rld", 2},
        {{0xed, 0xa0}, "ldi", 2},        {{0xed, 0xa1}, "cpi", 2},
        {{0xed, 0xa2}, "ini", 2},        {{0xed, 0xa3}, "outi", 2},
        {{0xed, 0xa8}, "ldd", 2},        {{0xed, 0xa9}, "cpd", 2},
        {{0xed, 0xaa}, "ind", 2},        {{0xed, 0xab}, "outd", 2},
        {{0xed, 0xb0}, "ldir", 2},       {{0xed, 0xb1}, "cpir", 2},
        {{0xed, 0xb2}, "inir", 2},       {{0xed, 0xb3}, "otir", 2},
        {{0xed, 0xb8}, "lddr", 2},       {{0xed, 0xb9}, "cpdr", 2},
        {{0xed, 0xba}, "indr", 2},       {{0xed, 0xbb}, "otdr", 2},
        {{0xfd, 0xed, 0x4d}, "reti", 3}, {{0xdd, 0xed, 0xb0}, "ldir", 3},
    };
    for (const ed_case& c : cases) {
        const rendered r = render(c.bytes);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST_F(extended, renders_the_register_pair_groups) {
    host.poke(0x5678, {0xcd, 0xab});
    const ed_case cases[] = {
        {{0xed, 0x42}, "sbc     hl,bc", 2},
        {{0xed, 0x52}, "sbc     hl,de", 2},
        {{0xed, 0x62}, "sbc     hl,hl", 2},
        {{0xed, 0x72}, "sbc     hl,sp", 2},
        {{0xed, 0x4a}, "adc     hl,bc", 2},
        {{0xed, 0x5a}, "adc     hl,de", 2},
        {{0xed, 0x6a}, "adc     hl,hl", 2},
        {{0xed, 0x7a}, "adc     hl,sp", 2},
        {{0xed, 0x43, 0x78, 0x56}, "ld      (0x5678),bc", 4},
        {{0xed, 0x53, 0x78, 0x56}, "ld      (0x5678),de", 4},
        {{0xed, 0x63, 0x78, 0x56}, "ld      (0x5678),hl long-form", 4},
        {{0xed, 0x73, 0x78, 0x56}, "ld      (0x5678),sp", 4},
        {{0xed, 0x4b, 0x78, 0x56}, "ld      bc,(0x5678) ; =0xabcd", 4},
        {{0xed, 0x5b, 0x78, 0x56}, "ld      de,(0x5678) ; =0xabcd", 4},
        {{0xed, 0x6b, 0x78, 0x56}, "ld      hl,(0x5678) ; =0xabcd long-form", 4},
        {{0xed, 0x7b, 0x78, 0x56}, "ld      sp,(0x5678) ; =0xabcd", 4},
        // Only the store and load forms take the index register.
        {{0xdd, 0xed, 0x62}, "sbc     hl,hl", 3},
        {{0xfd, 0xed, 0x6a}, "adc     hl,hl", 3},
        {{0xdd, 0xed, 0x6b, 0x78, 0x56}, "ld      ix,(0x5678) ; =0xabcd long-form", 5},
        {{0xfd, 0xed, 0x63, 0x78, 0x56}, "ld      (0x5678),iy long-form", 5},
        {{0xfd, 0xed, 0x4b, 0x78, 0x56}, "ld      bc,(0x5678) ; =0xabcd", 5},
        {{0xdd, 0xed, 0x73, 0x78, 0x56}, "ld      (0x5678),sp", 5},
    };
    for (const ed_case& c : cases) {
        const rendered r = render(c.bytes);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST_F(extended, the_load_comment_reads_the_word_at_nn_without_moving_the_cursor) {
    host.poke(0xffff, {0x21});
    host.poke(0x0000, {0x43});
    host.poke(AT, {0xed, 0x7b, 0xff, 0xff, 0xc9});
    host.clear_log();
    const rendered r = disassemble(AT);
    EXPECT_EQ(r.text, "ld      sp,(0xffff) ; =0x4321");
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(host.reads(), (std::vector<uint16_t>{AT, AT + 1, AT + 2, AT + 3, 0xffff, 0x0000}));
    EXPECT_EQ(disassemble(AT + 4).text, "ret");
}

TEST_F(extended, renders_the_port_groups_with_and_without_a_prefix) {
    const ed_case cases[] = {
        {{0xed, 0x40}, "in      b,(c)", 2},
        {{0xed, 0x48}, "in      c,(c)", 2},
        {{0xed, 0x50}, "in      d,(c)", 2},
        {{0xed, 0x58}, "in      e,(c)", 2},
        {{0xed, 0x60}, "in      h,(c)", 2},
        {{0xed, 0x68}, "in      l,(c)", 2},
        {{0xed, 0x70}, "in      (hl),(c)", 2},
        {{0xed, 0x78}, "in      a,(c)", 2},
        {{0xed, 0x41}, "out     (c),b", 2},
        {{0xed, 0x49}, "out     (c),c", 2},
        {{0xed, 0x51}, "out     (c),d", 2},
        {{0xed, 0x59}, "out     (c),e", 2},
        {{0xed, 0x61}, "out     (c),h", 2},
        {{0xed, 0x69}, "out     (c),l", 2},
        {{0xed, 0x71}, "out     (c),(hl)", 2},
        {{0xed, 0x79}, "out     (c),a", 2},
        {{0xfd, 0xed, 0x60}, "in      h,(c) illegal-ix/iy-prefix", 3},
        {{0xdd, 0xed, 0x69}, "out     (c),l illegal-ix/iy-prefix", 3},
        {{0xfd, 0xed, 0x70, 0x00}, "in      (iy),(c) illegal-ix/iy-prefix", 4},
        {{0xdd, 0xed, 0x71, 0x80}, "out     (c),(ix-0x80) illegal-ix/iy-prefix", 4},
        {{0xfd, 0xed, 0x71, 0x7f}, "out     (c),(iy+0x7f) illegal-ix/iy-prefix", 4},
    };
    for (const ed_case& c : cases) {
        const rendered r = render(c.bytes);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

// The data-line second bytes, as listed for the group, kept apart from the
// handler's masks.
bool is_ed_data_line(int second) {
    struct range {
        int first, last;
    };
    static const range data_ranges[] = {
        {0x00, 0x3f}, {0x4c, 0x4c}, {0x4e, 0x4e}, {0x54, 0x55}, {0x5c, 0x5d},
        {0x64, 0x66}, {0x6c, 0x6e}, {0x74, 0x77}, {0x7c, 0x9f}, {0xa4, 0xa7},
        {0xac, 0xaf}, {0xb4, 0xb7}, {0xbc, 0xff},
    };
    for (const range& r : data_ranges)
        if (second >= r.first && second <= r.last) return true;
    return false;
}

bool is_pair_memory_form(int second) {
    for (int b : {0x43, 0x4b, 0x53, 0x5b, 0x63, 0x6b, 0x73, 0x7b})
        if (second == b) return true;
    return false;
}

bool is_port_form(int second) { return second >= 0x40 && second < 0x80 && second % 8 < 2; }

// The annotation that ends a line, or the empty text.
std::string annotation_of(const std::string& line) {
    for (const char* annotation : {" illegal-ix/iy-prefix", " long-form"}) {
        const size_t at = line.find(annotation);
        if (at != std::string::npos) return line.substr(at);
    }
    return "";
}

TEST_F(extended, every_second_byte_has_its_group_length_and_annotation) {
    struct prefix_case {
        std::vector<uint8_t> prefix;
        bool indexed;
    };
    const prefix_case prefixes[] = {{{}, false}, {{0xdd}, true}, {{0xfd}, true}};
    for (const prefix_case& p : prefixes) {
        int data_lines = 0;
        for (int second = 0; second < 256; ++second) {
            std::vector<uint8_t> bytes = p.prefix;
            bytes.insert(bytes.end(), {0xed, static_cast<uint8_t>(second), 0x00, 0x80});
            const rendered r = render(bytes);
            SCOPED_TRACE("prefix bytes " + std::to_string(p.prefix.size()) + ", second byte " +
                         std::to_string(second));
            ASSERT_EQ(r.result, 1);

            char data_line[32];
            std::snprintf(data_line, sizeof data_line, "db      0xed,0x%02x", second);
            int32_t length = static_cast<int32_t>(p.prefix.size()) + 2;
            std::string annotation;
            if (is_ed_data_line(second)) {
                ++data_lines;
                EXPECT_EQ(r.text, data_line);
            } else {
                EXPECT_EQ(r.text.rfind("db", 0), std::string::npos) << r.text;
                if (is_pair_memory_form(second)) length += 2;
                if (second == 0x63 || second == 0x6b) annotation = " long-form";
                if (p.indexed && is_port_form(second)) {
                    annotation = " illegal-ix/iy-prefix";
                    if (second == 0x70 || second == 0x71) length += 1;
                }
            }
            EXPECT_EQ(r.length, length) << r.text;
            EXPECT_EQ(annotation_of(r.text), annotation) << r.text;
        }
        EXPECT_EQ(data_lines, 196);
    }
}

TEST_F(extended, no_annotation_with_the_ill_option_off) {
    reset_options("noop,noill");
    const ed_case cases[] = {
        {{0xed, 0x63, 0x00, 0x80}, "ld      (0x8000),hl", 4},
        {{0xdd, 0xed, 0x6b, 0x00, 0x80}, "ld      ix,(0x8000) ; =0x1234", 5},
        {{0xfd, 0xed, 0x79}, "out     (c),a", 3},
        {{0xdd, 0xed, 0x70, 0xff}, "in      (ix-0x01),(c)", 4},
    };
    for (const ed_case& c : cases) {
        const rendered r = render(c.bytes);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST_F(extended, a_refused_byte_of_the_encoding_fails_the_call) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        uint16_t refused;
        const char* what;
    };
    const refusal_case cases[] = {
        {{0xed, 0x44}, AT + 1, "the second byte"},
        {{0xdd, 0xed, 0x44}, AT + 2, "the second byte after a prefix"},
        {{0xed, 0x43, 0x00, 0x80}, AT + 2, "the store's low address byte"},
        {{0xed, 0x43, 0x00, 0x80}, AT + 3, "the store's high address byte"},
        {{0xed, 0x4b, 0x00, 0x80}, AT + 2, "the load's low address byte"},
        {{0xed, 0x4b, 0x00, 0x80}, AT + 3, "the load's high address byte"},
        {{0xfd, 0xed, 0x6b, 0x00, 0x80}, AT + 4, "the prefixed load's high address byte"},
        {{0xdd, 0xed, 0x70, 0x05}, AT + 3, "the displacement of a prefixed in"},
        {{0xfd, 0xed, 0x71, 0x05}, AT + 3, "the displacement of a prefixed out"},
    };
    for (const refusal_case& c : cases)
        test_support::expect_refused_read_fails(c.bytes, AT, c.refused, c.what);
}

TEST_F(extended, a_second_ed_is_no_new_prefix) {
    host.poke(AT, {0xed, 0xed, 0x00});
    const rendered r = disassemble(AT);
    EXPECT_EQ(r.text, "db      0xed,0xed");
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(disassemble(AT + 2).text, "nop");
}

}  // namespace
