// SPDX-License-Identifier: MIT
// The user's rules for routines that switch banks, as --bank-call and the
// control file write them, read and written back.
#include "analysis/bank_helpers.h"

#include <gtest/gtest.h>

#include "errors.h"

namespace {

using namespace dir80_host;

TEST(bank_helpers, reads_each_form_and_writes_it_back) {
    const struct {
        const char* text;
        helper_form form;
        uint8_t bank_register;
        dispatch_table target;
        bank_id bank;
    } cases[] = {
        {"0x4100:a,hl", helper_form::call_register, 7, dispatch_table::hl, NO_BANK},
        {"0x4100:e,iy", helper_form::call_register, 3, dispatch_table::iy, NO_BANK},
        {"0x0028:inline", helper_form::call_inline, 7, dispatch_table::hl, NO_BANK},
        {"0x0028:inline-word", helper_form::call_inline_word_first, 7, dispatch_table::hl, NO_BANK},
        {"0x4200:b@0xa000", helper_form::switch_register, 0, dispatch_table::hl, NO_BANK},
        {"03:0xa100:a,de", helper_form::call_register, 7, dispatch_table::de, 3},
    };
    for (const auto& c : cases) {
        const bank_helper helper = parse_bank_call("--bank-call", c.text);
        EXPECT_EQ(helper.form, c.form) << c.text;
        EXPECT_EQ(helper.bank_register, c.bank_register) << c.text;
        EXPECT_EQ(helper.bank, c.bank) << c.text;
        EXPECT_TRUE(helper.user) << c.text;
        if (c.form == helper_form::call_register) {
            EXPECT_EQ(helper.target, c.target) << c.text;
        }
        const std::string text = c.text;
        EXPECT_EQ(bank_call_form_text(helper), text.substr(text.rfind(':') + 1)) << c.text;
    }
    EXPECT_EQ(inline_bytes_of(parse_bank_call("--bank-call", "0x28:inline")), 3u);
    EXPECT_EQ(inline_bytes_of(parse_bank_call("--bank-call", "0x28:a,hl")), 0u);
}

TEST(bank_helpers, names_what_is_wrong_with_a_rule) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0x4100", "--bank-call '0x4100': write [BANK:]ADDR:FORM, as 0x4100:a,hl"},
        {"xyz:0x4100:a,hl",
         "--bank-call 'xyz:0x4100:a,hl': the bank before the routine's address is one or two "
         "hexadecimal digits"},
        {"0x10000:a,hl", "--bank-call '0x10000:a,hl': 0x10000 lies outside 0x0000-0xffff"},
        {"0x4100:a", "--bank-call '0x4100:a': the form is REG,PAIR (a,hl), inline, inline-word or REG@ADDR"},
        {"0x4100:a,sp",
         "--bank-call '0x4100:a,sp': the form is REG,PAIR (a,hl), inline, inline-word or REG@ADDR"},
        {"0x4100:q@0xa000",
         "--bank-call '0x4100:q@0xa000': a switch is REG@ADDR: a register (a b c d e h l), an address "
         "in its slot"},
    };
    for (const auto& c : cases) {
        try {
            parse_bank_call("--bank-call", c.text);
            ADD_FAILURE() << c.text << ": no error";
        } catch (const usage_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
