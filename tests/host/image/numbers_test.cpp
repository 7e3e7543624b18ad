// SPDX-License-Identifier: MIT
// The number forms of the command line and the label files.
#include "image/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dir80_host::hex16;
using dir80_host::parse_number;

TEST(parse_number, reads_every_form) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x4000", 0x4000},
        {"0X4000", 0x4000},
        {"0xabCD", 0xabcd},
        {"$4000", 0x4000},
        {"$ffff", 0xffff},
        {"4000h", 0x4000},
        {"04000H", 0x4000},
        {"0C000H", 0xc000},
        {"fh", 0xf},
        {"16384", 16384},
        {"0", 0},
        {"007", 7},
        {"4294967295", 0xffffffff},
        {"0xffffffff", 0xffffffff},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_number(c.text), std::optional<uint32_t>(c.value)) << c.text;
    }
}

TEST(parse_number, refuses_what_is_no_number) {
    for (const char* text : {"", "0x", "$", "h", "H", "12a", "0x12g", "$-1", "-1", "+5", " 5", "5 ",
                             "4000hh", "0x1_0", "4294967296", "0x100000000", "1e3"}) {
        EXPECT_EQ(parse_number(text), std::nullopt) << '"' << text << '"';
    }
}

TEST(hex16, pads_to_four_digits_and_grows_beyond) {
    EXPECT_EQ(hex16(0), "0x0000");
    EXPECT_EQ(hex16(0xbeef), "0xbeef");
    EXPECT_EQ(hex16(0x12345), "0x12345");
}

}  // namespace
