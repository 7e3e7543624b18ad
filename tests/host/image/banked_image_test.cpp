// SPDX-License-Identifier: MIT
// Banks and slots: how addresses with banks are written and read back, which
// view an address shows on a path, and what a mapper's writes select.
#include "image/banked_image.h"

#include <gtest/gtest.h>

#include <string>

#include "image/bank_address.h"

namespace {

using namespace dir80_host;

TEST(bank_address, writes_the_bank_before_switched_addresses_only) {
    EXPECT_EQ(bank_address_text(NO_BANK, 0x8123), "0x8123");
    EXPECT_EQ(bank_address_text(3, 0x8123), "03:8123");
    EXPECT_EQ(bank_address_text(0xfe, 0x0005), "fe:0005");
    std::string column;
    append_listing_address(column, NO_BANK, 0x4000);
    append_listing_address(column, 0x1a, 0xa010);
    EXPECT_EQ(column, "40001a:a010");
}

TEST(bank_address, splits_a_bank_prefix_of_one_or_two_hexadecimal_digits) {
    const struct {
        const char* text;
        bool readable;
        bank_id bank;
        const char* rest;
    } cases[] = {
        {"03:$8123", true, 3, "$8123"},
        {"3:0x8123", true, 3, "0x8123"},
        {"Fe:16384", true, 0xfe, "16384"},
        {"$8123", true, NO_BANK, "$8123"},
        {"03:", true, 3, ""},
        {":8123", false, NO_BANK, ""},
        {"103:8123", false, NO_BANK, ""},
        {"x3:8123", false, NO_BANK, ""},
    };
    for (const auto& c : cases) {
        const std::optional<bank_split> split = split_bank_prefix(c.text);
        ASSERT_EQ(split.has_value(), c.readable) << c.text;
        if (!split) continue;
        EXPECT_EQ(split->bank, c.bank) << c.text;
        EXPECT_EQ(split->rest, c.rest) << c.text;
    }
}

// ASCII8 with 16 pages: page 0 alone at 0x4000 (fixed), 1 and 2 at 0xa000.
bank_switching ascii8_layout() {
    bank_switching switching = switching_of(mapper_kind::ascii8, 16);
    switching.listed_at.assign(16, NOT_LISTED);
    switching.listed_at[0] = 0;
    switching.listed_at[1] = 3;
    switching.listed_at[2] = 3;
    return switching;
}

TEST(banked_image, resolves_an_address_to_the_view_a_path_shows) {
    const bank_switching switching = ascii8_layout();
    const bank_state page2_at_a000 = {NO_BANK, NO_BANK, NO_BANK, 2};
    const bank_state page0_at_a000 = {NO_BANK, NO_BANK, NO_BANK, 0};
    const bank_state page1_at_4000 = {1, NO_BANK, NO_BANK, NO_BANK};
    const struct {
        const char* name;
        bank_state state;
        uint32_t address;
        std::optional<bank_id> bank;
        unresolved why;
    } cases[] = {
        {"outside every slot: the fixed part", UNKNOWN_BANKS, 0xc000, NO_BANK, unresolved::none},
        {"a fixed slot shows its one bank", UNKNOWN_BANKS, 0x4010, NO_BANK, unresolved::none},
        {"a fixed slot where the path put another bank", page1_at_4000, 0x4010, std::nullopt,
         unresolved::listed_elsewhere},
        {"a switched slot with the path's bank", page2_at_a000, 0xa123, 2, unresolved::none},
        {"a switched slot with no bank known", UNKNOWN_BANKS, 0xa123, std::nullopt,
         unresolved::no_bank_known},
        {"a switched slot with a bank listed elsewhere", page0_at_a000, 0xa123, std::nullopt,
         unresolved::listed_elsewhere},
    };
    for (const auto& c : cases) {
        const bank_resolution resolved = resolve_bank(switching, c.state, c.address);
        EXPECT_EQ(resolved.bank, c.bank) << c.name;
        EXPECT_EQ(resolved.why, c.why) << c.name;
    }
    EXPECT_TRUE(switching.switched_at(0xa000));
    EXPECT_FALSE(switching.switched_at(0x4000));
    EXPECT_FALSE(switching.switched_at(0x6000));  // no bank listed there
}

TEST(banked_image, each_mapper_switches_by_its_own_registers) {
    const struct {
        mapper_kind kind;
        uint16_t store;
        int slot;  // -1: switches nothing
    } cases[] = {
        {mapper_kind::ascii8, 0x6000, 0},      {mapper_kind::ascii8, 0x6fff, 1},
        {mapper_kind::ascii8, 0x7800, 3},      {mapper_kind::ascii8, 0x8000, -1},
        {mapper_kind::ascii16, 0x6000, 0},     {mapper_kind::ascii16, 0x77ff, 1},
        {mapper_kind::ascii16, 0x6800, -1},    {mapper_kind::konami, 0x4000, -1},
        {mapper_kind::konami, 0x6000, 1},      {mapper_kind::konami, 0xbfff, 3},
        {mapper_kind::konami_scc, 0x5000, 0},  {mapper_kind::konami_scc, 0x9800, -1},
        {mapper_kind::konami_scc, 0xb7ff, 3},  {mapper_kind::sega, 0xffff, 2},
        {mapper_kind::sega, 0xfffc, -1},       {mapper_kind::spectrum128, 0x7ffd, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(switching_of(c.kind, 16).slot_switched_by_store(c.store), c.slot)
            << mapper_name(c.kind) << " " << c.store;
    }
    const bank_switching spectrum = switching_of(mapper_kind::spectrum128, 8);
    EXPECT_EQ(spectrum.slot_switched_by_port(0x7ffd), 2);
    EXPECT_EQ(spectrum.slot_switched_by_port(0x13fd), 2);  // out (0xfd),a with a = 0x13
    EXPECT_EQ(spectrum.slot_switched_by_port(0xfffd), -1);  // the sound chip's
    EXPECT_EQ(spectrum.bank_of_value(0x13), 3);
    // A ROM of fewer pages than the register reaches repeats them.
    EXPECT_EQ(switching_of(mapper_kind::ascii8, 16).bank_of_value(0x13), 3);
    EXPECT_EQ(switching_of(mapper_kind::ascii8, 12).bank_of_value(13), std::nullopt);
}

TEST(banked_image, a_firmer_reason_moves_a_bank_and_a_weaker_one_does_not) {
    banked_image banked;
    banked.switching = switching_of(mapper_kind::ascii8, 4);
    EXPECT_TRUE(banked.list(1, 3, listed_by::default_slot));
    EXPECT_TRUE(banked.list(1, 2, listed_by::analysis));
    EXPECT_FALSE(banked.list(1, 3, listed_by::reset));
    EXPECT_TRUE(banked.list(1, 1, listed_by::user));
    EXPECT_TRUE(banked.list(0, 0, listed_by::machine));
    EXPECT_FALSE(banked.list(0, 2, listed_by::user));
    EXPECT_EQ(banked.switching.listed_at[0], 0);
    EXPECT_EQ(banked.switching.listed_at[1], 1);
}

}  // namespace
