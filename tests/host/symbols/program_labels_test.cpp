// SPDX-License-Identifier: MIT
// The inputs' labels beside the user's symbols.
#include "symbols/program_labels.h"

#include <gtest/gtest.h>

namespace {

using namespace dir80_host;

TEST(program_labels, add_to_the_users_without_renaming_or_repeating_a_name) {
    loaded_program program;
    program.entries = {{0x4000, "snapshot_pc"}, {0x4010, ""}, {0x8000, "msx_init"}};
    program.labels = {{0x0005, "bdos"}, {0x9000, "msx_text"}};
    symbol_table symbols;
    symbols.add("start", 0x4000);  // the user's name for the PC stands
    symbols.add("bdos", 0x0010);   // the user's bdos is elsewhere
    add_program_labels(program, symbols);
    std::vector<std::pair<std::string, uint16_t>> names;
    for (const symbol& s : symbols.symbols()) names.emplace_back(s.name, s.address);
    const std::vector<std::pair<std::string, uint16_t>> expected = {
        {"bdos", 0x0010}, {"start", 0x4000}, {"msx_init", 0x8000}, {"msx_text", 0x9000}};
    EXPECT_EQ(names, expected);
}

}  // namespace
