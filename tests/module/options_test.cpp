// SPDX-License-Identifier: MIT
// The option text as a host sees its effects: the one message for an unknown
// word, and flags set before a session that hold for the sessions after it.
#include <gtest/gtest.h>

#include "options_fixture.h"
#include "support/test_host.h"

namespace {

using options_tests::MESSAGE;
using options_tests::options;
using test_support::disassemble;
using test_support::test_host;

TEST_F(options, the_message_is_one_constant_text) {
    ASSERT_EQ(apply("bad"), 0);
    const char* first = message;
    ASSERT_EQ(apply("worse"), 0);
    EXPECT_EQ(message, first);
    EXPECT_STREQ(message, MESSAGE);
}

// The flags set before a session hold for it, and for the next one.
TEST_F(options, flags_set_before_init_hold_for_the_sessions_that_follow) {
    ASSERT_EQ(apply("noop,nosym,mtx"), 1);
    test_host host;
    host.use();
    host.name(0x8000, "buffer");
    host.poke(0x4000, {0x21, 0x00, 0x80});
    host.poke(0x4010, {0xcf});
    EXPECT_EQ(disassemble(0x4000).text, "ld      hl,0x8000");
    EXPECT_EQ(disassemble(0x4010).text, "rst     0x08{dehl}");
    EXPECT_TRUE(host.symbol_queries().empty()) << "nosym must not call the symbol callback";

    test_host next;
    next.memory = host.memory;
    next.use();
    EXPECT_EQ(disassemble(0x4000).text, "ld      hl,0x8000");
    ASSERT_EQ(apply("sym,op"), 1);
    next.name(0x8000, "buffer");
    EXPECT_EQ(disassemble(0x4000).text, "@210080   ld      hl,0x8000{buffer}");
}

}  // namespace
