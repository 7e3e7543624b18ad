// SPDX-License-Identifier: MIT
// The --inline rule text, and how far each kind of rule reaches.
#include "analysis/inline_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"

namespace {

using namespace dir80_host;

TEST(inline_rules, each_kind_of_rule_is_read_and_written_back) {
    const struct {
        const char* text;
        uint16_t target;
        inline_kind kind;
        const char* rule;
    } cases[] = {
        {"0x08:1", 0x0008, inline_kind::count, "1"},
        {"$28:300", 0x0028, inline_kind::count, "300"},
        {"0x28:until=0x0d", 0x0028, inline_kind::until, "until=0x0d"},
        {"4660:until=255", 0x1234, inline_kind::until, "until=0xff"},
        {"0x1234:nul", 0x1234, inline_kind::nul, "nul"},
        {"1234h:bit7", 0x1234, inline_kind::bit7, "bit7"},
        {"0xffff:word", 0xffff, inline_kind::word, "word"},
    };
    for (const auto& c : cases) {
        const inline_rule rule = parse_inline_rule("--inline", c.text);
        EXPECT_EQ(rule.target, c.target) << c.text;
        EXPECT_EQ(rule.kind, c.kind) << c.text;
        EXPECT_EQ(inline_rule_text(rule), c.rule) << c.text;
    }
}

TEST(inline_rules, bad_rules_are_refused_naming_the_flag_and_the_text) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0x08", "--inline '0x08': write ADDR:RULE, as 0x0008:1"},
        {"start:1", "--inline 'start:1': 'start' is not an address"},
        {"0x10000:1", "--inline '0x10000:1': 0x10000 lies outside 0x0000-0xffff"},
        {"0x08:", "--inline '0x08:': the rule must be a count, until=BYTE, nul, bit7 or word"},
        {"0x08:NUL", "--inline '0x08:NUL': the rule must be a count, until=BYTE, nul, bit7 or word"},
        {"0x08:0", "--inline '0x08:0': a count must lie between 1 and 65535"},
        {"0x08:65536", "--inline '0x08:65536': a count must lie between 1 and 65535"},
        {"0x08:until=", "--inline '0x08:until=': until= needs a byte, as until=0x0d"},
        {"0x08:until=0x100", "--inline '0x08:until=0x100': until= needs a byte, as until=0x0d"},
    };
    for (const auto& c : cases) {
        try {
            parse_inline_rule("--inline", c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const usage_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(inline_rules, each_rule_measures_its_data_and_tells_when_it_runs_off_the_image) {
    memory_image image;
    // 0x41 'A', 0x0d, 0x00, 0xc1 (bit 7), then the end of the image.
    const std::vector<uint8_t> bytes = {0x41, 0x41, 0x0d, 0x41, 0x00, 0xc1};
    image.load(0x7000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    const struct {
        const char* rule;
        uint32_t first;
        uint32_t length;
        bool complete;
    } cases[] = {
        {"0:3", 0x7000, 3, true},          {"0:6", 0x7000, 6, true},
        {"0:7", 0x7000, 6, false},         {"0:word", 0x7004, 2, true},
        {"0:word", 0x7005, 1, false},      {"0:until=0x0d", 0x7000, 3, true},
        {"0:until=0x0d", 0x7003, 3, false}, {"0:nul", 0x7000, 5, true},
        {"0:bit7", 0x7000, 6, true},       {"0:bit7", 0x6fff, 0, false},
    };
    for (const auto& c : cases) {
        const inline_extent extent =
            measure_inline(parse_inline_rule("--inline", c.rule), image, c.first);
        EXPECT_EQ(extent.length, c.length) << c.rule << " at " << c.first;
        EXPECT_EQ(extent.complete, c.complete) << c.rule << " at " << c.first;
    }
}

TEST(inline_rules, data_stops_at_the_top_of_the_address_space) {
    memory_image image;
    const std::vector<uint8_t> top = {0x41, 0x42};
    const std::vector<uint8_t> bottom = {0x00};
    image.load(0xfffe, top.data(), top.size(), "t.bin", "t.bin");
    image.load(0x0000, bottom.data(), bottom.size(), "b.bin", "b.bin");
    const inline_extent extent = measure_inline(parse_inline_rule("--inline", "0:nul"), image, 0xfffe);
    EXPECT_EQ(extent.length, 2u);
    EXPECT_FALSE(extent.complete);
}

}  // namespace
