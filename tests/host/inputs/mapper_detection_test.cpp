// SPDX-License-Identifier: MIT
// The mapper a MegaROM's stores show, and the slot each page is listed in,
// from code made here byte by byte.
#include "inputs/mapper_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

// ld a,page; ld (address),a for each pair, in an 8 KiB page of zeros.
std::vector<uint8_t> stores(const std::vector<std::pair<uint8_t, uint16_t>>& writes, size_t size = 0x2000) {
    std::vector<uint8_t> rom(size, 0);
    size_t at = 0x10;
    for (const auto& [page, address] : writes) {
        for (const uint8_t byte : {uint8_t{0x3e}, page, uint8_t{0x32}, static_cast<uint8_t>(address & 0xff),
                                   static_cast<uint8_t>(address >> 8)}) {
            rom[at++] = byte;
        }
    }
    return rom;
}

TEST(mapper_detection, tells_each_mapper_by_the_stores_only_it_takes) {
    const struct {
        const char* name;
        std::vector<std::pair<uint8_t, uint16_t>> writes;
        std::optional<mapper_kind> chosen;
    } cases[] = {
        {"ASCII8's 0x6800 and 0x7800", {{1, 0x6800}, {2, 0x7800}, {3, 0x6000}}, mapper_kind::ascii8},
        {"ASCII16's 0x77ff", {{1, 0x77ff}, {2, 0x6000}}, mapper_kind::ascii16},
        {"Konami's 0x8000 and 0xa000", {{1, 0x8000}, {2, 0xa000}, {3, 0x6000}}, mapper_kind::konami},
        {"Konami-SCC's 0x5000, 0x9000 and 0xb000", {{1, 0x9000}, {2, 0xb000}, {3, 0x5000}},
         mapper_kind::konami_scc},
        // The ASCII mappers share 0x6000 and 0x7000: the one with fewer
        // telling addresses is taken.
        {"0x6000 and 0x7000 alone", {{1, 0x6000}, {2, 0x7000}}, mapper_kind::ascii16},
        {"no store to any", {{1, 0x1234}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guess_msx_mapper(stores(c.writes)).chosen, c.chosen) << c.name;
    }
}

TEST(mapper_detection, tells_the_evidence_it_chose_by) {
    const mapper_guess guess = guess_msx_mapper(stores({{1, 0x9000}, {2, 0x9000}, {3, 0x7000}}));
    EXPECT_EQ(evidence_text(guess),
              "mapper konami-scc, from 3 stores to its switching addresses (0x7000 1, 0x9000 2); the "
              "others: ascii16 1, ascii8 1, konami 0");
}

// Four ASCII8 pages: 0 holds the code, which maps 2 at 0x8000 twice and at
// 0x6000 once, and 1 at 0xa000; page 3 is never mapped with a constant.
TEST(mapper_detection, lists_each_page_where_its_constant_writes_switch_it_most) {
    std::vector<uint8_t> rom = stores({{2, 0x7000}, {2, 0x7000}, {2, 0x6800}, {1, 0x7800}});
    rom.resize(4 * 0x2000, 0);
    banked_image banked;
    banked.switching = switching_of(mapper_kind::ascii8, 4);
    banked.list(0, 0, listed_by::machine);
    list_banks_by_writes(rom, banked, nullptr);
    const std::vector<uint8_t> slots = banked.switching.listed_at;
    EXPECT_EQ(slots, (std::vector<uint8_t>{0, 3, 2, 2}));  // page 3: where the code switches most
    EXPECT_EQ(banked.switching.listed_why[2], listed_by::writes);
    EXPECT_EQ(banked.switching.listed_why[3], listed_by::default_slot);
}

}  // namespace
