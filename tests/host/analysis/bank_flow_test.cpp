// SPDX-License-Identifier: MIT
// Which bank each slot holds after a run of instructions: the constants the
// run writes to a mapper or to the 128K's port, and what leaves them unknown.
#include "analysis/bank_flow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dir80_host;

constexpr bank_id N = NO_BANK;

struct flow_case {
    const char* name;
    mapper_kind kind;
    std::vector<std::vector<uint8_t>> instructions;
    bank_state expected;
    bank_state start = UNKNOWN_BANKS;
};

const flow_case CASES[] = {
    {"ld a,n then ld (nn),a", mapper_kind::ascii8, {{0x3e, 0x05}, {0x32, 0x00, 0x78}}, {N, N, N, 5}},
    {"a copy of a constant", mapper_kind::ascii8, {{0x06, 0x02}, {0x78}, {0x32, 0x00, 0x70}}, {N, N, 2, N}},
    {"xor a and inc a", mapper_kind::ascii16, {{0xaf}, {0x3c}, {0x32, 0x00, 0x70}}, {N, 1, N, N}},
    {"ld (hl),n through a constant pair", mapper_kind::konami_scc, {{0x21, 0x00, 0x90}, {0x36, 0x06}},
     {N, N, 6, N}},
    {"ld (ix+d),a", mapper_kind::konami, {{0xdd, 0x21, 0xf0, 0x5f}, {0x3e, 0x03}, {0xdd, 0x77, 0x10}},
     {N, 3, N, N}},
    {"or with the 128K's screen bit", mapper_kind::spectrum128,
     {{0x3e, 0x04}, {0xf6, 0x10}, {0x01, 0xfd, 0x7f}, {0xed, 0x79}}, {N, N, 4, N}},
    {"out (n),a with the port's high byte in a", mapper_kind::spectrum128, {{0x3e, 0x13}, {0xd3, 0xfd}},
     {N, N, 3, N}},
    {"a value loaded from memory is unknown", mapper_kind::ascii8,
     {{0x3e, 0x05}, {0x32, 0x00, 0x78}, {0x3a, 0x00, 0xe0}, {0x32, 0x00, 0x78}}, {N, N, N, N}},
    {"a store elsewhere changes nothing", mapper_kind::sega, {{0x3e, 0x02}, {0x32, 0xfc, 0xff}},
     {0, 1, 2, N}, {0, 1, 2, N}},
    {"exx forgets the pair", mapper_kind::konami_scc, {{0x21, 0x00, 0x90}, {0xd9}, {0x36, 0x06}},
     {0, 1, 2, 3}, {0, 1, 2, 3}},
};

TEST(bank_flow, follows_the_constants_a_path_writes_to_the_mapper) {
    for (const flow_case& c : CASES) {
        const bank_switching switching = switching_of(c.kind, 8);
        bank_flow flow(switching);
        flow.reset(c.start);
        for (const std::vector<uint8_t>& bytes : c.instructions) flow.step(bytes.data(), bytes.size());
        EXPECT_EQ(flow.state(), c.expected) << c.name;
    }
}

TEST(bank_flow, keeps_register_pairs_for_the_calls_that_take_them) {
    const bank_switching switching = switching_of(mapper_kind::ascii8, 8);
    bank_flow flow(switching);
    flow.reset(UNKNOWN_BANKS);
    for (const std::vector<uint8_t>& bytes :
         std::vector<std::vector<uint8_t>>{{0x3e, 0x05}, {0x21, 0x00, 0xa0}, {0x23}, {0xeb}}) {
        flow.step(bytes.data(), bytes.size());
    }
    EXPECT_EQ(flow.value(reg8::a), 5);
    EXPECT_EQ(flow.pair(dispatch_table::de), 0xa001);
    EXPECT_EQ(flow.pair(dispatch_table::hl), std::nullopt);
}

}  // namespace
