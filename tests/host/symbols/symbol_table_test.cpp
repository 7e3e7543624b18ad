// SPDX-License-Identifier: MIT
// Symbol lookup, and the symbol and memory callbacks served from it.
#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/memory_image.h"
#include "module/module_callbacks.h"

namespace {

using namespace dir80_host;

symbol_table sample_table() {
    symbol_table table;
    table.add("table", 0x6014);
    table.add("entry", 0x6000);
    table.add("alias", 0x6014);
    table.add("far", 0x9000);
    return table;
}

std::string describe(const symbol_table& table, uint16_t address, uint32_t reach) {
    const auto match = table.lookup(address, reach);
    if (!match) return "none";
    return std::string(match->found.name) + "+" + std::to_string(match->offset);
}

TEST(symbol_table, finds_the_nearest_symbol_at_or_below_within_reach) {
    const symbol_table table = sample_table();
    const struct {
        uint16_t address;
        uint32_t reach;
        const char* found;
    } cases[] = {
        {0x6000, 0, "entry+0"},
        {0x6001, 0, "none"},
        {0x6001, 1, "entry+1"},
        {0x6013, 0x13, "entry+19"},
        {0x6013, 0x12, "none"},
        {0x6014, 0, "table+0"},  // the first added of two at one address
        {0x6016, 2, "table+2"},
        {0x5fff, 0xffff, "none"},
        {0x0000, 0xffff, "none"},
        {0xffff, 0xffff, "far+28671"},
        {0x8fff, 0xffff, "table+12267"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(table, c.address, c.reach), c.found)
            << std::hex << c.address << " reach " << c.reach;
    }
}

TEST(symbol_table, lists_symbols_by_address_keeping_the_order_at_one_address) {
    const symbol_table table = sample_table();
    std::string order;
    for (const symbol& s : table.symbols()) order += s.name + " ";
    EXPECT_EQ(order, "entry table alias far ");
}

TEST(symbol_table, empty_table_names_nothing) {
    const symbol_table table;
    EXPECT_EQ(describe(table, 0x1234, 0xffff), "none");
}

TEST(symbol_table, symbols_added_after_a_lookup_are_found) {
    symbol_table table = sample_table();
    EXPECT_EQ(describe(table, 0x5000, 0), "none");
    table.add("generated", 0x5000);
    EXPECT_EQ(describe(table, 0x5000, 0), "generated+0");
    EXPECT_EQ(describe(table, 0x6000, 0), "entry+0");
}

// A table large enough to be sorted by the address's bytes, checked at
// every address against a plain search of the symbols as added; then more
// symbols added in order, which leave the table sorted but not indexed.
TEST(symbol_table, a_large_table_answers_every_address_as_a_plain_search_does) {
    std::vector<symbol> added;
    uint32_t seed = 80;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Clustered, so that pages hold many symbols, several at one address,
        // and others none.
        const auto address =
            static_cast<uint16_t>((seed >> 8) % 0x3000 + ((seed >> 4) & 1) * 0x9000);
        added.push_back({"s" + std::to_string(i), address});
    }
    symbol_table table;
    for (const symbol& s : added) table.add(s.name, s.address);
    const auto expected = [&](uint16_t address, uint32_t reach) -> std::string {
        const symbol* nearest = nullptr;
        for (const symbol& s : added) {
            if (s.address > address || static_cast<uint32_t>(address - s.address) > reach) continue;
            if (!nearest || s.address > nearest->address) nearest = &s;
        }
        if (!nearest) return "none";
        return nearest->name + "+" + std::to_string(address - nearest->address);
    };
    const auto check_every_address = [&] {
        for (const uint32_t reach : {0u, 0x30u, 0xffffu}) {
            for (uint32_t address = 0; address < 0x10000; address += 7) {
                const auto at = static_cast<uint16_t>(address);
                ASSERT_EQ(describe(table, at, reach), expected(at, reach))
                    << std::hex << address << " reach " << reach;
            }
        }
    };
    check_every_address();
    for (const uint16_t address :
         {uint16_t{0xf000}, uint16_t{0xf0ff}, uint16_t{0xf100}, uint16_t{0xfffe}}) {
        added.push_back({"late" + std::to_string(address), address});
        table.add(added.back().name, address);
    }
    check_every_address();
    std::vector<symbol> ordered = added;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const symbol& a, const symbol& b) { return a.address < b.address; });
    const symbol_table::list listed = table.symbols();
    ASSERT_EQ(listed.size(), ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(listed[i].name, ordered[i].name) << i;
        EXPECT_EQ(listed[i].address, ordered[i].address) << i;
    }
}

class callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        const uint8_t bytes[] = {0x21, 0x00};
        image.load(0xfffe, bytes, 2, "t.bin", "t.bin");
        symbols.add("top", 0xfffe);
        symbols.add(std::string(198, 'x'), 0x1000);
        serve_callbacks(image, symbols, 4);
    }
    memory_image image;
    symbol_table symbols;
};

TEST_F(callbacks, memory_callback_gives_loaded_bytes_and_refuses_the_rest) {
    uint8_t value = 0x55;
    EXPECT_EQ(read_memory(0xfffe, &value), 1);
    EXPECT_EQ(value, 0x21);
    EXPECT_EQ(read_memory(0xffff, &value), 1);
    EXPECT_EQ(value, 0x00);
    value = 0x55;
    EXPECT_EQ(read_memory(0x0000, &value), 0);
    EXPECT_EQ(read_memory(0xfffd, &value), 0);
    EXPECT_EQ(value, 0x55);
}

TEST_F(callbacks, symbol_callback_writes_name_and_offset_within_reach) {
    char name[212];
    int32_t offset = -7;
    EXPECT_EQ(find_symbol(0xffff, name, &offset), 1);
    EXPECT_STREQ(name, "top");
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(find_symbol(0x1004, name, &offset), 1);
    EXPECT_EQ(std::strlen(name), 198u);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(find_symbol(0x1005, name, &offset), 0);
    EXPECT_EQ(find_symbol(0x0fff, name, &offset), 0);
}

TEST_F(callbacks, made_up_labels_name_only_their_own_address_and_give_way_to_symbols_there) {
    symbol_table labels;
    labels.add("jump_1002", 0x1002);
    labels.add("call_fffe", 0xfffe);  // where the user's "top" stands
    serve_callbacks(image, symbols, 4, &labels);
    const std::string long_name(198, 'x');
    const struct {
        uint32_t address;
        std::string name;
        int32_t offset;
    } cases[] = {
        {0x1002, "jump_1002", 0},  // before the user's symbol in reach
        {0x1003, long_name, 3},    // the label's reach is 0; the user's 4 bytes
        {0xfffe, "top", 0},
        {0x1000, long_name, 0},
    };
    for (const auto& c : cases) {
        char name[212];
        int32_t offset = -7;
        ASSERT_EQ(find_symbol(c.address, name, &offset), 1) << std::hex << c.address;
        EXPECT_EQ(name, c.name) << std::hex << c.address;
        EXPECT_EQ(offset, c.offset) << std::hex << c.address;
    }
    serve_callbacks(image, symbols, 0, &labels);
    char name[212];
    int32_t offset = 0;
    EXPECT_EQ(find_symbol(0x1003, name, &offset), 0);
}

}  // namespace
