// SPDX-License-Identifier: MIT
// The option text and the flags it leaves, read in the module itself:
// keywords, separators, the message for an unknown word, and texts of any
// length.
#include <gtest/gtest.h>

#include <string>

#include "options_fixture.h"
#include "session/session.h"
#include "support/test_host.h"

namespace {

using options_tests::flags;
using options_tests::option_case;
using options_tests::options;

flags current_flags() { return {dir80::opt_sym, dir80::opt_op, dir80::opt_ill, dir80::opt_mtx}; }

constexpr flags LOAD_VALUES{1, 1, 1, 0};

}  // namespace

void options_tests::options::check(const option_case& c) {
    test_support::reset_options();
    const std::string copy = c.text;
    EXPECT_EQ(apply(c.text), c.result) << "text \"" << c.text << "\"";
    EXPECT_EQ(current_flags(), c.after) << "text \"" << c.text << "\"";
    if (c.result)
        EXPECT_EQ(message, SENTINEL) << "text \"" << c.text << "\"";
    else
        EXPECT_STREQ(message, MESSAGE) << "text \"" << c.text << "\"";
    EXPECT_EQ(c.text, copy) << "the host's text was changed";
}

namespace {

TEST_F(options, the_worked_examples) {
    const option_case cases[] = {
        {"noop", 1, {1, 0, 1, 0}},           {"nosym, noill", 1, {0, 1, 0, 0}},
        {"mtx,nomtx", 1, LOAD_VALUES},       {"", 1, LOAD_VALUES},
        {"noop,NOILL,mtx", 0, {1, 0, 1, 0}},
    };
    for (const option_case& c : cases) check(c);
}

TEST_F(options, each_keyword_sets_its_one_flag) {
    const option_case cases[] = {
        {"nosym", 1, {0, 1, 1, 0}},
        {"noop", 1, {1, 0, 1, 0}},
        {"noill", 1, {1, 1, 0, 0}},
        {"mtx", 1, {1, 1, 1, 1}},
        {"nosym,sym", 1, LOAD_VALUES},
        {"noop op", 1, LOAD_VALUES},
        {"noill,ill", 1, LOAD_VALUES},
        {"mtx nomtx", 1, LOAD_VALUES},
        {"nosym,noop,noill,mtx", 1, {0, 0, 0, 1}},
        {"mtx,noop,op,nosym,sym,nosym", 1, {0, 1, 1, 1}},
    };
    for (const option_case& c : cases) check(c);
}

// Any nonzero value counts as on; a keyword stores exactly 1 or 0.
TEST_F(options, a_keyword_stores_exactly_one_or_zero) {
    dir80::opt_sym = dir80::opt_op = dir80::opt_ill = dir80::opt_mtx = 7;
    ASSERT_EQ(apply("sym,op,ill,mtx"), 1);
    EXPECT_EQ(current_flags(), (flags{1, 1, 1, 1}));
    dir80::opt_sym = dir80::opt_op = dir80::opt_ill = dir80::opt_mtx = -5;
    ASSERT_EQ(apply("nosym,noop,noill,nomtx"), 1);
    EXPECT_EQ(current_flags(), (flags{0, 0, 0, 0}));
}

TEST_F(options, commas_and_blanks_separate_words_and_nothing_else_does) {
    const option_case cases[] = {
        {",noop", 1, {1, 0, 1, 0}},      {"noop,", 1, {1, 0, 1, 0}},
        {"  noop  ", 1, {1, 0, 1, 0}},   {", ,nosym,, , ,noill ,", 1, {0, 1, 0, 0}},
        {",", 1, LOAD_VALUES},           {" , ,, ", 1, LOAD_VALUES},
        {"noop\tnoill", 0, LOAD_VALUES}, {"noop;noill", 0, LOAD_VALUES},
        {"noop\nnoill", 0, LOAD_VALUES}, {"nosym noop\t", 0, {0, 1, 1, 0}},
    };
    for (const option_case& c : cases) check(c);
}

// A word must equal a keyword in full and in case.
TEST_F(options, unknown_words_are_refused_with_the_message) {
    const option_case cases[] = {
        {"NOOP", 0, LOAD_VALUES},   {"Sym", 0, LOAD_VALUES},   {"noMtx", 0, LOAD_VALUES},
        {"no", 0, LOAD_VALUES},     {"nosy", 0, LOAD_VALUES},  {"symx", 0, LOAD_VALUES},
        {"nosymx", 0, LOAD_VALUES}, {"mtxx", 0, LOAD_VALUES},  {"o", 0, LOAD_VALUES},
        {"nonoop", 0, LOAD_VALUES}, {"-noop", 0, LOAD_VALUES}, {"noop=1", 0, LOAD_VALUES},
    };
    for (const option_case& c : cases) check(c);
}

// Words before the unknown one stay applied; no word after it is looked at.
TEST_F(options, a_bad_word_stops_the_text_where_it_stands) {
    const option_case cases[] = {
        {"mtx,bad,noop", 0, {1, 1, 1, 1}},
        {"nosym noill x nomtx", 0, {0, 1, 0, 0}},
        {"mtx,noop,bad,nomtx,op,bad2", 0, {1, 0, 1, 1}},
        {"bad,nosym", 0, LOAD_VALUES},
    };
    for (const option_case& c : cases) check(c);
}

// The text is scanned where it lies, so its length does not matter.
TEST_F(options, texts_of_any_length_are_handled) {
    std::string valid;
    while (valid.size() < 10000) valid += "noop,op, nosym sym,,mtx  nomtx ";
    valid += "noill";
    check({valid, 1, {1, 1, 0, 0}});

    std::string late_bad = valid;
    late_bad += ",nosym,bad,noop";
    check({late_bad, 0, {0, 1, 0, 0}});

    // A bad word just beyond the first 203 characters.
    std::string short_bad;
    while (short_bad.size() < 203) short_bad += "mtx,";
    short_bad += "bad,noop";
    ASSERT_GT(short_bad.find("bad"), 203u);
    check({short_bad, 0, {1, 1, 1, 1}});

    check({std::string(10000, ' ') + "noop" + std::string(10000, ','), 1, {1, 0, 1, 0}});
    check({std::string(10000, 'x'), 0, LOAD_VALUES});
    check({"noill," + std::string(10000, 's'), 0, {1, 1, 0, 0}});
}

}  // namespace
