// SPDX-License-Identifier: MIT
// The text of --dispatch ADDR:RULE and @ ADDR dispatch=RULE.
#include "analysis/dispatch_rules.h"

#include <gtest/gtest.h>

#include "errors.h"

namespace {

using namespace dir80_host;

TEST(dispatch_rules, rules_read_back_as_written) {
    for (const char* text : {"hl,words", "de,offsets", "ix,start-offsets", "iy,keyed-words,12",
                             "bc,keyed-offsets", "inline,words,3", "hl,target"}) {
        const dispatch_rule rule = parse_dispatch_rule("--dispatch", std::string("0x1234:") + text);
        EXPECT_EQ(rule.routine, 0x1234);
        EXPECT_EQ(dispatch_rule_text(rule), text);
    }
    const dispatch_rule rule = parse_dispatch_rule("--dispatch", "$16dc:inline,offsets,4");
    EXPECT_EQ(rule.routine, 0x16dc);
    EXPECT_EQ(rule.table, dispatch_table::inline_after);
    EXPECT_EQ(rule.entries, dispatch_entries::offsets);
    EXPECT_EQ(rule.count, 4u);
}

TEST(dispatch_rules, a_bad_rule_is_one_line_naming_the_flag_and_the_text) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0x1234", "--dispatch '0x1234': write ADDR:PLACE,ENTRIES, as 0x1234:hl,words"},
        {"x:hl,words", "--dispatch 'x:hl,words': the routine's address is not a number"},
        {"0x12345:hl,words", "--dispatch '0x12345:hl,words': 0x12345 lies outside 0x0000-0xffff"},
        {"0x10:hl", "--dispatch '0x10:hl': the rule is PLACE,ENTRIES or PLACE,ENTRIES,COUNT"},
        {"0x10:sp,words",
         "--dispatch '0x10:sp,words': the table's place must be bc, de, hl, ix, iy or inline"},
        {"0x10:hl,bytes",
         "--dispatch '0x10:hl,bytes': the entries must be words, offsets, "
         "start-offsets, keyed-words, keyed-offsets or target"},
        {"0x10:hl,words,0", "--dispatch '0x10:hl,words,0': the count must lie between 1 and 65535"},
        {"0x10:inline,target",
         "--dispatch '0x10:inline,target': a routine that jumps to the pair "
         "it is given needs a pair, not inline"},
        {"0x10:hl,words\x01",
         "--dispatch '0x10:hl,words\\x01': the entries must be words, offsets, "
         "start-offsets, keyed-words, keyed-offsets or target"},
    };
    for (const auto& c : cases) {
        try {
            parse_dispatch_rule("--dispatch", c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const usage_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
