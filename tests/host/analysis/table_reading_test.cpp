// SPDX-License-Identifier: MIT
// Reading tables of code addresses in each shape, and where they end.
#include "analysis/table_reading.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace dir80_host;

// "at>target" per entry, then "/length".
std::string read(const std::vector<uint8_t>& bytes, dispatch_entries kind, uint32_t count = 0,
                 const std::set<uint16_t>& not_code = {},
                 const std::set<uint16_t>& referenced = {}) {
    memory_image image;
    image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    const table_probe probe{[&](uint16_t a) { return image.loaded(a); },
                            [&](uint16_t a) { return image.loaded(a) && not_code.count(a) == 0; },
                            [&](uint16_t a) { return referenced.count(a) != 0; }};
    const read_table table = read_code_table(image, 0x4000, kind, count, probe);
    std::string text;
    char item[24];
    for (const table_entry& entry : table.entries) {
        std::snprintf(item, sizeof item, "%04x>%04x ", entry.at, entry.target);
        text += item;
    }
    return text + "/" + std::to_string(table.length);
}

TEST(table_reading, each_shape_reads_its_entries_and_stops_where_one_cannot_be_an_entry) {
    // Words to 0x4010 and 0x4012, then a word pointing back into the table.
    const std::vector<uint8_t> words = {0x10, 0x40, 0x12, 0x40, 0x02, 0x40, 0,    0, 0,    0,
                                        0,    0,    0,    0,    0,    0,    0xc9, 0, 0xc9, 0};
    EXPECT_EQ(read(words, dispatch_entries::words), "4000>4010 4002>4012 /4");
    EXPECT_EQ(read(words, dispatch_entries::words, 1), "4000>4010 /2") << "a count ends it";
    EXPECT_EQ(read(words, dispatch_entries::words, 0, {0x4012}), "4000>4010 /2");
    EXPECT_EQ(read(words, dispatch_entries::words, 0, {}, {0x4003}), "4000>4010 /2")
        << "a byte something else refers to ends it";
    // Offsets from each byte's own address; the nearest target bounds the table.
    const std::vector<uint8_t> offsets = {0x03, 0x04, 0x05, 0xc9, 0x00, 0xc9, 0x00, 0xc9};
    EXPECT_EQ(read(offsets, dispatch_entries::offsets), "4000>4003 4001>4005 4002>4007 /3");
    EXPECT_EQ(read(offsets, dispatch_entries::start_offsets), "4000>4003 4001>4004 4002>4005 /3");
    const std::vector<uint8_t> zero_offset = {0x02, 0x00, 0xc9};
    EXPECT_EQ(read(zero_offset, dispatch_entries::offsets), "4000>4002 /1")
        << "an offset of 0 names itself";
    // Keys and offsets ended by a zero key, which belongs to the table.
    const std::vector<uint8_t> keyed = {'+', 0x05, '-', 0x04, 0x00, 0xc9, 0xc9, 0xc9};
    EXPECT_EQ(read(keyed, dispatch_entries::keyed_offsets), "4000>4006 4002>4007 /5");
    const std::vector<uint8_t> keyed_words = {'A',  0x08, 0x40, 'B',  0x09,
                                              0x40, 0x00, 0,    0xc9, 0xc9};
    EXPECT_EQ(read(keyed_words, dispatch_entries::keyed_words), "4000>4008 4003>4009 /7");
    EXPECT_EQ(read({0x00, 0x05}, dispatch_entries::keyed_offsets), "/0")
        << "a zero key first is no table";
}

}  // namespace
