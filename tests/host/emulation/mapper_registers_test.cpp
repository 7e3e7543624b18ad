// SPDX-License-Identifier: MIT
// Each mapper's registers: the banks at the reset, and what a series of
// writes leaves in each slot.
#include "emulation/mapper_registers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace dir80_host;

struct switching_case {
    const char* what;
    mapper_kind mapper;
    uint32_t banks;
    std::vector<std::pair<uint16_t, uint8_t>> stores;  // address, value, in turn
    bank_state held;                                   // after them
};

constexpr bank_id N = NO_BANK;

const std::vector<switching_case> CASES = {
    {"ascii8 starts with page 0 everywhere", mapper_kind::ascii8, 16, {}, {0, 0, 0, 0}},
    {"ascii8's four registers",
     mapper_kind::ascii8,
     16,
     {{0x6000, 1}, {0x6800, 2}, {0x7000, 3}, {0x7800, 4}},
     {1, 2, 3, 4}},
    {"ascii8's registers cover 2 KiB each",
     mapper_kind::ascii8,
     16,
     {{0x67ff, 5}, {0x6fff, 6}, {0x77ff, 7}, {0x7fff, 8}},
     {5, 6, 7, 8}},
    {"ascii8 ignores stores beside its registers",
     mapper_kind::ascii8,
     16,
     {{0x5fff, 1}, {0x8000, 2}, {0x4000, 3}},
     {0, 0, 0, 0}},
    {"a page number past a ROM of 2^n pages repeats",
     mapper_kind::ascii8,
     16,
     {{0x7000, 0x13}},
     {0, 0, 3, 0}},
    {"a page past a ROM of another size shows none",
     mapper_kind::ascii8,
     12,
     {{0x7000, 13}},
     {0, 0, N, 0}},
    {"ascii16 starts with page 0 in both slots", mapper_kind::ascii16, 8, {}, {0, 0, N, N}},
    {"ascii16's registers at 0x6000 and 0x7000, 2 KiB each",
     mapper_kind::ascii16,
     8,
     {{0x6000, 1}, {0x77ff, 2}},
     {1, 2, N, N}},
    {"ascii16 has no register at 0x6800 or 0x7800",
     mapper_kind::ascii16,
     8,
     {{0x6800, 3}, {0x7800, 4}},
     {0, 0, N, N}},
    {"konami starts with pages 0-3 in order", mapper_kind::konami, 8, {}, {0, 1, 2, 3}},
    {"konami's first page stays", mapper_kind::konami, 8, {{0x4000, 5}, {0x5fff, 6}}, {0, 1, 2, 3}},
    {"konami's registers fill their slots",
     mapper_kind::konami,
     8,
     {{0x6000, 4}, {0x9fff, 5}, {0xa000, 6}},
     {0, 4, 5, 6}},
    {"konami-scc starts with pages 0-3 in order", mapper_kind::konami_scc, 8, {}, {0, 1, 2, 3}},
    {"konami-scc's registers at 0x5000, 0x7000, 0x9000, 0xb000",
     mapper_kind::konami_scc,
     8,
     {{0x5000, 4}, {0x7000, 5}, {0x97ff, 6}, {0xb000, 7}},
     {4, 5, 6, 7}},
    {"konami-scc ignores konami's addresses",
     mapper_kind::konami_scc,
     8,
     {{0x6000, 4}, {0x8000, 5}, {0xa000, 6}},
     {0, 1, 2, 3}},
    {"sega starts with banks 0, 1, 2", mapper_kind::sega, 8, {}, {0, 1, 2, N}},
    {"sega's registers at 0xfffd-0xffff",
     mapper_kind::sega,
     8,
     {{0xfffd, 3}, {0xfffe, 4}, {0xffff, 5}},
     {3, 4, 5, N}},
    {"sega's 0xfffc maps no ROM bank", mapper_kind::sega, 8, {{0xfffc, 0x08}}, {0, 1, 2, N}},
};

TEST(mapper_registers, stores_switch_the_slots_of_their_registers) {
    for (const switching_case& c : CASES) {
        const bank_switching switching = switching_of(c.mapper, c.banks);
        mapper_registers registers(switching, reset_state(switching));
        for (const auto& [address, value] : c.stores) registers.store(address, value);
        EXPECT_EQ(registers.state(), c.held) << c.what;
    }
}

TEST(mapper_registers, a_store_tells_the_slot_it_switched) {
    const bank_switching switching = switching_of(mapper_kind::ascii8, 16);
    mapper_registers registers(switching, reset_state(switching));
    EXPECT_EQ(registers.store(0x7000, 3), 2);
    EXPECT_EQ(registers.store(0x7000, 3), -1);  // it holds page 3 already
    EXPECT_EQ(registers.store(0x8000, 3), -1);
}

TEST(mapper_registers, the_128k_pages_through_port_0x7ffd) {
    const bank_switching switching = switching_of(mapper_kind::spectrum128, 8);
    mapper_registers registers(switching, {5, 2, 0, N});
    EXPECT_EQ(registers.out(0x7ffd, 0x14), 2);  // the ROM bit leaves the bank
    EXPECT_EQ(registers.held(2), 4);
    EXPECT_EQ(registers.out(0xfffd, 0x01), -1);  // A15 high: the sound chip
    EXPECT_EQ(registers.held(2), 4);
}

TEST(mapper_registers, pages_holding_registers_are_known) {
    const bank_switching ascii8 = switching_of(mapper_kind::ascii8, 16);
    const mapper_registers msx(ascii8, reset_state(ascii8));
    EXPECT_FALSE(msx.registers_in(0x5c00));
    EXPECT_TRUE(msx.registers_in(0x6000));
    EXPECT_TRUE(msx.registers_in(0x7fff));
    EXPECT_FALSE(msx.registers_in(0x8000));
    const bank_switching sega = switching_of(mapper_kind::sega, 8);
    const mapper_registers master_system(sega, reset_state(sega));
    EXPECT_TRUE(master_system.registers_in(0xfc00));
    EXPECT_FALSE(master_system.registers_in(0xf800));
}

}  // namespace
