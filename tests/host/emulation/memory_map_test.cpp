// SPDX-License-Identifier: MIT
// The memory map: which store each 1 KiB page shows, each byte's place, and
// the writes that changed a byte, kept by place.
#include "emulation/memory_map.h"

#include <gtest/gtest.h>

namespace {

using dir80_host::memory_map;
using dir80_host::physical_place;

TEST(memory_map, pages_show_stores_and_nothing_reads_as_the_idle_bus) {
    memory_map memory;
    const uint16_t rom = memory.add_store("ROM", 0x2000, false);
    const uint16_t ram = memory.add_store("RAM", 0x4000, true);
    memory.bytes_of(rom)[0x0400] = 0x11;
    memory.bytes_of(ram)[0x0000] = 0x22;
    // 8 KiB of ROM at 0x0000, its second KiB again at 0x8000, the RAM at 0xc000.
    memory.show(0, 8, rom, 0);
    memory.show(0x20, 1, rom, 0x0400);
    memory.show(0x30, 16, ram, 0);
    EXPECT_EQ(memory.read(0x0400), 0x11);
    EXPECT_EQ(memory.read(0x8000), 0x11);
    EXPECT_EQ(memory.read(0xc000), 0x22);
    EXPECT_EQ(memory.read(0x4000), 0xff);
    EXPECT_TRUE((memory.place_of(0x8001) == physical_place{rom, 0x0401}));
    EXPECT_TRUE((memory.place_of(0xffff) == physical_place{ram, 0x3fff}));

    EXPECT_FALSE(memory.write(0x0400, 0x99));  // ROM
    EXPECT_FALSE(memory.write(0x4000, 0x99));  // nothing there
    EXPECT_EQ(memory.read(0x4000), 0xff);
    EXPECT_TRUE(memory.write(0xc001, 0x33));
    EXPECT_FALSE(memory.write(0xc001, 0x33));  // the same value again
    EXPECT_TRUE(memory.changed(physical_place{ram, 0x0001}));
    EXPECT_FALSE(memory.changed(physical_place{ram, 0x0000}));
}

TEST(memory_map, one_store_shown_twice_is_one_byte_and_read_only_views_keep_writes_out) {
    memory_map memory;
    const uint16_t bank = memory.add_store("bank", 0x4000, true);
    memory.show(0x10, 16, bank, 0);
    memory.show(0x30, 16, bank, 0, true);
    EXPECT_TRUE(memory.write(0x4010, 0xab));
    EXPECT_EQ(memory.read(0xc010), 0xab);
    EXPECT_FALSE(memory.write(0xc010, 0xcd));
    EXPECT_EQ(memory.read(0x4010), 0xab);
}

TEST(memory_map, a_store_added_after_showing_others_keeps_them_shown) {
    memory_map memory;
    const uint16_t first = memory.add_store("first", 0x0400, true);
    memory.bytes_of(first)[0] = 0x5a;
    memory.show(0, 1, first, 0);
    const uint16_t second = memory.add_store("second", 0x10000, true);
    memory.show(1, 1, second, 0);
    EXPECT_EQ(memory.read(0x0000), 0x5a);
    EXPECT_TRUE(memory.write(0x0001, 0x01));
    EXPECT_TRUE(memory.changed(physical_place{first, 1}));
    EXPECT_EQ(memory.name_of(second), "second");
}

}  // namespace
