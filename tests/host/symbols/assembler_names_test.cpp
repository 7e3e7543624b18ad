// SPDX-License-Identifier: MIT
// Which symbol names go into assembler source, and which are left out.
#include "symbols/assembler_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dir80_host;

TEST(assembler_names, plain_names_pass_and_reserved_words_and_odd_characters_do_not) {
    const struct {
        const char* name;
        bool usable;
    } cases[] = {
        {"start", true},    {"_x", true},        {"x_1", true},   {"Loop", true}, {"x.y", true},
        {"ffh", true},      {"call_4000", true}, {"i0", true},    {"", false},    {"1abc", false},
        {".x", false},      {"$local", false},   {"x$", false},   {"?x", false},  {"@x", false},
        {"x-y", false},     {"a", false},        {"HL", false},   {"ix", false},  {"ixh", false},
        {"af", false},      {"c", false},        {"nz", false},   {"po", false},  {"m", false},
        {"nop", false},     {"Ld", false},       {"djnz", false}, {"sll", false}, {"org", false},
        {"EQU", false},     {"defb", false},     {"ds", false},   {"end", false}, {"macro", false},
        {"include", false}, {"high", false},     {"mod", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_assembler_name(c.name), c.usable) << c.name;
    EXPECT_TRUE(is_assembler_name(std::string(symbol_table::MAX_NAME_LENGTH, 'n')));
    EXPECT_FALSE(is_assembler_name(std::string(symbol_table::MAX_NAME_LENGTH + 1, 'n')));
}

TEST(assembler_names, a_name_is_kept_once_at_its_lowest_address) {
    symbol_table user;
    user.add("copy", 0x5000);
    user.add("$temp", 0x4000);
    user.add("copy", 0x4800);
    user.add("start", 0x4000);
    user.add("start", 0x4000);
    const assembler_symbols selected = select_assembler_symbols(user);
    std::string kept;
    for (const symbol& s : selected.usable.symbols()) kept += s.name + " ";
    EXPECT_EQ(kept, "start copy ");
    EXPECT_EQ(selected.usable.lookup(0x4800, 0)->found.name, "copy");
    std::string left;
    for (const left_out_symbol& s : selected.left_out) {
        left += s.left_out.name + ": " + s.reason + "\n";
    }
    EXPECT_EQ(left,
              "$temp: not a name that both assemblers take\n"
              "start: the name stands for 0x4000\n"
              "copy: the name stands for 0x4800\n");
}

}  // namespace
