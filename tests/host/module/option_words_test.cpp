// SPDX-License-Identifier: MIT
// Reading an option's state from the module's option words.
#include "module/option_words.h"

#include <gtest/gtest.h>

namespace {

using namespace dir80_host;

TEST(option_words, the_later_word_wins_and_other_words_leave_the_option) {
    const struct {
        const char* words;
        bool before;
        bool after;
    } cases[] = {
        {"", true, true},          {"", false, false},       {"noop", true, false},
        {"noop,op", true, true},   {"op noop", true, false}, {" ,noop, ", true, false},
        {"nosym,mtx", true, true}, {"op", false, true},      {"opx,noopx", true, true},
        {"noop\top", true, true},  // a tab joins two words into one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(option_after(c.words, "op", "noop", c.before), c.after) << '"' << c.words << '"';
    }
}

}  // namespace
