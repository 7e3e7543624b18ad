// SPDX-License-Identifier: MIT
// The smaller sources of guesses: words in data that name unreached
// routines, addresses stored in memory, and the processor's own vectors.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "analysis/data_pointers.h"
#include "analysis/machine_vectors.h"
#include "analysis/stored_addresses.h"

namespace {

using namespace dir80_host;

TEST(data_pointers, words_close_together_are_kept_a_lone_one_is_not) {
    // A record at 0x4010 (a class byte, a word, a class byte, a word), a
    // lone word at 0x4040, and two words overlapping at 0x4060.
    const std::vector<data_pointer> candidates = {
        {0x4040, 0x40a0}, {0x4014, 0x4090}, {0x4011, 0x4080}, {0x4060, 0x40b0}, {0x4061, 0x40c0}};
    std::vector<uint16_t> kept;
    for (const data_pointer& pointer : close_pointers(candidates)) kept.push_back(pointer.at);
    EXPECT_EQ(kept, (std::vector<uint16_t>{0x4011, 0x4014}));
}

TEST(stored_addresses, a_stored_address_is_told_once_its_variable_is_used_in_either_order) {
    stored_addresses stored;
    std::vector<store_fact> stores = {{0x4003, 0x8000, 0x5000, false}};
    const std::vector<code_reference> references;
    stored.learn(stores, references);
    EXPECT_TRUE(stored.new_targets().empty()) << "stored, not yet used";
    stored.use(0x8000, 0x4010);
    std::vector<stored_use> told = stored.new_targets();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value, 0x5000);
    EXPECT_EQ(told[0].used_at, 0x4010);
    stores.push_back({0x4020, 0x8000, 0x5100, false});  // used before this store
    stored.learn(stores, references);
    told = stored.new_targets();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value, 0x5100);
    stored.use(0x8000, 0x4030);
    EXPECT_TRUE(stored.new_targets().empty()) << "each stored address is told once";
}

TEST(stored_addresses, a_hook_written_as_a_jp_and_called_makes_its_target_code) {
    stored_addresses stored;
    const std::vector<store_fact> stores = {{0x4002, 0xfd9a, 0, true},
                                            {0x4008, 0xfd9b, 0x5000, false}};
    std::vector<code_reference> references = {{0x4010, 0x1234, true}};
    stored.learn(stores, references);
    EXPECT_TRUE(stored.new_targets().empty()) << "nothing calls the hook yet";
    references.push_back({0x4020, 0xfd9a, true});
    stored.learn(stores, references);
    const std::vector<stored_use> told = stored.new_targets();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value, 0x5000);
    EXPECT_EQ(told[0].used_at, 0x4020);
}

TEST(machine_vectors, restarts_and_the_nmi_that_look_like_code) {
    std::vector<uint8_t> rom(0x80, 0x00);
    rom[0x08] = 0xe1;                                         // pop hl: code
    std::fill(rom.begin() + 0x10, rom.begin() + 0x18, 0x3c);  // a fill of inc a
    rom[0x18] = 0xff;                                         // rst 0x38 on itself
    rom[0x20] = 0xc9;                                         // the trial says no
    rom[0x28] = 0xc9;
    rom[0x66] = 0xed;  // retn
    rom[0x67] = 0x45;
    memory_image image;
    image.load(0x0000, rom.data(), rom.size(), "t.bin", "t.bin");
    std::vector<uint16_t> found;
    const auto path = [](uint16_t address) { return address != 0x20; };
    for (const machine_vector& vector : plausible_vectors(image, path))
        found.push_back(vector.address);
    EXPECT_EQ(found, (std::vector<uint16_t>{0x08, 0x28, 0x66}))
        << "eight zeros (0x30, 0x38) are a fill too";
}

TEST(machine_vectors, the_im2_handler_is_the_word_at_the_table_plus_0xff) {
    std::vector<uint8_t> table(0x101, 0xfd);
    memory_image image;
    image.load(0x6100, table.data(), table.size(), "t.bin", "t.bin");
    EXPECT_EQ(im2_handler(image, 0x6100), 0xfdfd);
    EXPECT_FALSE(im2_handler(image, 0x6200)) << "a table in RAM that is not loaded";
}

}  // namespace
