// SPDX-License-Identifier: MIT
// The memory image: what is loaded, where it may go, and the errors.
#include "image/memory_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "errors.h"

namespace {

using dir80_host::input_error;
using dir80_host::memory_image;

std::string load_error(memory_image& image, uint32_t origin, size_t count,
                       const std::string& file) {
    const std::vector<uint8_t> data(count, 0xaa);
    try {
        image.load(origin, data.data(), data.size(), file, file + ":7");
    } catch (const input_error& e) {
        return e.what();
    }
    return "";
}

TEST(memory_image, starts_empty_and_unreadable) {
    const memory_image image;
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(image.loaded(0));
    EXPECT_FALSE(image.loaded(0xffff));
    EXPECT_FALSE(image.loaded(0x10000));
    EXPECT_EQ(image.next_loaded(0), std::nullopt);
}

TEST(memory_image, holds_loaded_bytes_and_their_extent) {
    memory_image image;
    const uint8_t low[] = {1, 2, 3};
    const uint8_t high[] = {9};
    image.load(0x8000, high, 1, "b.bin", "b.bin");
    image.load(0x4000, low, 3, "a.bin", "a.bin");
    EXPECT_EQ(image.lowest(), 0x4000u);
    EXPECT_EQ(image.highest(), 0x8000u);
    EXPECT_TRUE(image.loaded(0x4002));
    EXPECT_FALSE(image.loaded(0x4003));
    EXPECT_FALSE(image.loaded(0x3fff));
    EXPECT_EQ(image.byte(0x4001), 2);
    EXPECT_EQ(image.byte(0x8000), 9);
    EXPECT_EQ(image.next_loaded(0x3000), std::optional<uint32_t>(0x4000));
    EXPECT_EQ(image.next_loaded(0x4003), std::optional<uint32_t>(0x8000));
    EXPECT_EQ(image.next_loaded(0x8001), std::nullopt);
}

TEST(memory_image, takes_the_whole_address_space_and_empty_loads) {
    memory_image image;
    EXPECT_EQ(load_error(image, 0x1000, 0, "empty.bin"), "");
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(load_error(image, 0, 0x10000, "all.bin"), "");
    EXPECT_EQ(image.lowest(), 0u);
    EXPECT_EQ(image.highest(), 0xffffu);
}

TEST(memory_image, refuses_bytes_past_64_kib_and_stays_unchanged) {
    const struct {
        uint32_t origin;
        size_t count;
        const char* message;
    } cases[] = {
        {0xfff0, 17, "a.bin:7: the data at 0xfff0 (17 bytes) runs past 0xffff"},
        {0x10000, 1, "a.bin:7: the data at 0x10000 (1 bytes) runs past 0xffff"},
        {0, 0x10001, "a.bin:7: the data at 0x0000 (65537 bytes) runs past 0xffff"},
    };
    for (const auto& c : cases) {
        memory_image image;
        EXPECT_EQ(load_error(image, c.origin, c.count, "a.bin"),
                  std::string(c.message) + ", the end of the 64 KiB address space");
        EXPECT_TRUE(image.empty());
    }
    memory_image image;
    EXPECT_EQ(load_error(image, 0xfff0, 16, "a.bin"), "");
    EXPECT_TRUE(image.loaded(0xffff));
}

TEST(memory_image, refuses_overlaps_naming_the_earlier_file) {
    memory_image image;
    ASSERT_EQ(load_error(image, 0x4000, 16, "first.bin"), "");
    EXPECT_EQ(load_error(image, 0x3ff8, 9, "second.bin"),
              "second.bin:7: the byte at 0x4000 overlaps first.bin");
    EXPECT_EQ(load_error(image, 0x400f, 4, "first.bin"),
              "first.bin:7: the byte at 0x400f overlaps earlier data of the same file");
    // The refused loads left nothing behind.
    EXPECT_FALSE(image.loaded(0x3ff8));
    EXPECT_FALSE(image.loaded(0x4010));
    // Adjacent bytes do not overlap.
    EXPECT_EQ(load_error(image, 0x3ff8, 8, "second.bin"), "");
    EXPECT_EQ(load_error(image, 0x4010, 1, "third.bin"), "");
}

}  // namespace
