// SPDX-License-Identifier: MIT
// --write-execution-map writes what --execution-map reads back.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/execution_map.h"
#include "emulation/program_emulation.h"

namespace {

using namespace dir80_host;

TEST(execution_map_text, reads_back_as_the_same_addresses) {
    const std::vector<uint16_t> executed = {0x0000, 0x0038, 0x8000, 0xffff};
    const std::string text = execution_map_text(executed);
    EXPECT_EQ(text, "0x0000\n0x0038\n0x8000\n0xffff\n");
    EXPECT_EQ(parse_execution_map(text, "emulated.map"), executed);
    EXPECT_EQ(execution_map_text({}), "");
}

}  // namespace
