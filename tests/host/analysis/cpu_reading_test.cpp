// SPDX-License-Identifier: MIT
// The processor's reading of the encodings the module renders otherwise:
// each family by example, then sweeps that pin down exactly which encodings
// get a reading at all.
#include "analysis/cpu_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

struct reading_case {
    std::vector<uint8_t> bytes;  // as the module measured the instruction
    std::string expected;        // empty: the module's text stands
};

TEST(cpu_reading, names_what_the_processor_does) {
    const reading_case cases[] = {
        // The index halves.
        {{0xdd, 0x24}, "inc ixh"},
        {{0xfd, 0x2d}, "dec iyl"},
        {{0xdd, 0x2e, 0x05}, "ld ixl,0x05"},
        {{0xdd, 0x65}, "ld ixh,ixl"},
        {{0xfd, 0x7c}, "ld a,iyh"},
        {{0xdd, 0x63}, "ld ixh,e"},
        {{0xdd, 0x84}, "add a,ixh"},
        {{0xfd, 0x95}, "sub iyl"},
        {{0xdd, 0xbc}, "cp ixh"},
        // With a memory operand h and l are the registers themselves.
        {{0xdd, 0x66, 0x05}, ""},
        {{0xdd, 0x74, 0x05}, ""},
        {{0xdd, 0x00}, ""},
        {{0xdd, 0x21, 0x00, 0x40}, ""},
        {{0xdd, 0x41}, ""},
        // Indexed bit forms with a register field other than 6.
        {{0xdd, 0xcb, 0x05, 0x00}, "rlc (ix+0x05),b"},
        {{0xfd, 0xcb, 0xfb, 0x3f}, "srl (iy-0x05),a"},
        {{0xdd, 0xcb, 0x80, 0x31}, "sll (ix-0x80),c"},
        {{0xdd, 0xcb, 0x05, 0x36}, "sll (ix+0x05)"},
        {{0xdd, 0xcb, 0x05, 0x06}, ""},
        {{0xdd, 0xcb, 0x05, 0x47}, "bit 0,(ix+0x05)"},
        {{0xdd, 0xcb, 0x05, 0x46}, ""},
        {{0xfd, 0xcb, 0x7f, 0x9a}, "res 3,(iy+0x7f),d"},
        {{0xdd, 0xcb, 0x05, 0xff}, "set 7,(ix+0x05),a"},
        {{0xdd, 0xcb, 0x05, 0xfe}, ""},
        // The undocumented shift.
        {{0xcb, 0x30}, "sll b"},
        {{0xcb, 0x36}, "sll (hl)"},
        {{0xcb, 0x38}, ""},
        // ED forms.
        {{0xed, 0x70}, "in f,(c)"},
        {{0xed, 0x71}, "out (c),0"},
        {{0xed, 0x44}, ""},
        {{0xed, 0x4c}, "neg"},
        {{0xed, 0x7c}, "neg"},
        {{0xed, 0x45}, ""},
        {{0xed, 0x4d}, ""},
        {{0xed, 0x55}, "retn"},
        {{0xed, 0x7d}, "retn"},
        {{0xed, 0x46}, ""},
        {{0xed, 0x4e}, "im 0"},
        {{0xed, 0x66}, "im 0"},
        {{0xed, 0x6e}, "im 0"},
        {{0xed, 0x76}, "im 1"},
        {{0xed, 0x7e}, "im 2"},
        {{0xed, 0x78}, ""},
        // Plain instructions and restarts with their parameters.
        {{0x24}, ""},
        {{0xcf, 0x01, 0x02, 0x03, 0x04, 0x05}, ""},
    };
    for (const reading_case& c : cases) {
        EXPECT_EQ(cpu_text(c.bytes.data(), c.bytes.size()), c.expected)
            << "first bytes " << int{c.bytes[0]} << "," << int{c.bytes.size() > 1 ? c.bytes[1] : 0};
    }
}

TEST(cpu_reading, prefix_is_dropped_before_another_prefix_or_ed) {
    const struct {
        std::vector<uint8_t> bytes;
        bool dropped;
    } cases[] = {
        {{0xdd, 0xdd}, true}, {{0xdd, 0xfd}, true}, {{0xfd, 0xdd}, true}, {{0xfd, 0xed}, true},
        {{0xdd, 0xcb}, false}, {{0xdd, 0x21}, false}, {{0xed, 0xdd}, false}, {{0xdd}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prefix_ignored(c.bytes.data(), c.bytes.size()), c.dropped)
            << int{c.bytes[0]} << " " << c.bytes.size();
    }
}

TEST(cpu_reading, branches_behind_a_prefix_go_where_the_processor_goes) {
    const struct {
        std::vector<uint8_t> bytes;
        uint16_t address;
        int target;  // -1: none
    } cases[] = {
        {{0xdd, 0xc3, 0x34, 0x12}, 0x4000, 0x1234}, {{0xfd, 0xda, 0x00, 0x80}, 0x4000, 0x8000},
        {{0xdd, 0xcd, 0xff, 0xff}, 0x4000, 0xffff}, {{0xfd, 0xc4, 0x01, 0x00}, 0x4000, 0x0001},
        {{0xdd, 0x18, 0xfe}, 0x4000, 0x4001},       {{0xdd, 0x10, 0x7f}, 0xff00, 0xff82},
        {{0xfd, 0x38, 0x80}, 0x0010, 0xff93},       {{0xdd, 0xff}, 0x4000, 0x0038},
        {{0xdd, 0xe9}, 0x4000, -1},                 {{0xc3, 0x34, 0x12}, 0x4000, -1},
        {{0xdd, 0xc3, 0x34}, 0x4000, -1},
    };
    for (const auto& c : cases) {
        const auto target = prefixed_branch_target(c.bytes.data(), c.bytes.size(), c.address);
        EXPECT_EQ(target ? int{*target} : -1, c.target) << int{c.bytes[1]};
    }
}

// How many second bytes after first get a reading, over all 256.
int readings_after(std::vector<uint8_t> prefix, size_t length) {
    int count = 0;
    for (int op = 0; op < 256; ++op) {
        std::vector<uint8_t> bytes = prefix;
        bytes.push_back(static_cast<uint8_t>(op));
        bytes.resize(length, 0x05);
        if (!cpu_text(bytes.data(), bytes.size()).empty()) ++count;
    }
    return count;
}

TEST(cpu_reading, sweeps_find_exactly_the_known_forms) {
    // ED 70 and 71, seven neg mirrors, six retn mirrors, five im mirrors.
    EXPECT_EQ(readings_after({0xed}, 2), 2 + 7 + 6 + 5);
    // CB 30 to 37.
    EXPECT_EQ(readings_after({0xcb}, 2), 8);
    // Every register form (7 of each 8) and the memory form of sll.
    EXPECT_EQ(readings_after({0xdd, 0xcb, 0x05}, 4), 256 / 8 * 7 + 1);
    // inc, dec and ld n of ixh and ixl (6); ld r,r' naming a half but no
    // memory (7 * 7 - 5 * 5 = 24); alu with a half (16).
    EXPECT_EQ(readings_after({0xdd}, 3), 6 + 24 + 16);
}

}  // namespace
