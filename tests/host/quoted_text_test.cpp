// SPDX-License-Identifier: MIT
// User text in messages: whole when short, cut to the limit when long, and
// control characters spelled out within the same limit.
#include "quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dir80_host::has_control_character;
using dir80_host::QUOTED_TEXT_LIMIT;
using dir80_host::quoted_user_text;
using dir80_host::spelled_out;

TEST(quoted_user_text, shows_short_text_whole) {
    EXPECT_EQ(quoted_user_text("0x12g4"), "'0x12g4'");
    EXPECT_EQ(quoted_user_text(""), "''");
    EXPECT_EQ(quoted_user_text(std::string(QUOTED_TEXT_LIMIT, 'a')),
              "'" + std::string(QUOTED_TEXT_LIMIT, 'a') + "'");
}

TEST(quoted_user_text, cuts_long_text_and_says_how_long_it_was) {
    EXPECT_EQ(quoted_user_text(std::string(100000, 'x')),
              "'" + std::string(QUOTED_TEXT_LIMIT, 'x') + "'... (100000 characters)");
}

TEST(quoted_user_text, spells_out_control_characters_within_the_limit) {
    EXPECT_EQ(quoted_user_text(std::string("a\tb\x1b[2J\x7f", 8)), "'a\\x09b\\x1b[2J\\x7f'");
    std::string twenty_nuls;
    for (int i = 0; i < 20; ++i) twenty_nuls += "\\x00";
    EXPECT_EQ(quoted_user_text(std::string(300, '\0')),
              "'" + twenty_nuls + "'... (300 characters)");
}

}  // namespace

namespace {

// What a terminal could take for a command: C0 and DEL, C1 in UTF-8 and C1
// as lone bytes of an 8-bit character set; UTF-8 text and bytes that are
// printable in Latin-1 stay as they are.
TEST(spelled_out, spells_out_every_control_character_and_keeps_text) {
    const struct {
        std::string text;
        std::string spelled;
    } cases[] = {
        {"plain text", "plain text"},
        {std::string("nul\0 esc\x1b[2J bel\a del\x7f", 22),
         "nul\\x00 esc\\x1b[2J bel\\x07 del\\x7f"},
        {"csi \xc2\x9b"
         "1m, nel \xc2\x85",
         "csi \\xc2\\x9b1m, nel \\xc2\\x85"},
        {"lone \x9b"
         "1m and \x80",
         "lone \\x9b1m and \\x80"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"latin-1 caf\xe9 \xff", "latin-1 caf\xe9 \xff"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spelled_out(c.text), c.spelled) << c.spelled;
        EXPECT_EQ(has_control_character(c.text), c.text != c.spelled) << c.spelled;
    }
}

TEST(quoted_user_text, cuts_before_a_character_it_cannot_show_whole) {
    // 78 characters, then C1 CSI: its eight characters spelled out would
    // pass the limit, so the text stops before it.
    const std::string text = std::string(78, 'a') + "\xc2\x9b";
    EXPECT_EQ(quoted_user_text(text), "'" + std::string(78, 'a') + "'... (80 characters)");
}

}  // namespace
