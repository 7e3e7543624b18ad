// SPDX-License-Identifier: MIT
// User text in messages: whole when short, cut to the limit when long, and
// control characters spelled out within the same limit.
#include "quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dir80_host::QUOTED_TEXT_LIMIT;
using dir80_host::quoted_user_text;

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
