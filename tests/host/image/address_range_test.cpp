// SPDX-License-Identifier: MIT
// Which addresses a listing covers, and the ranges refused.
#include "image/address_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"

namespace {

using namespace dir80_host;

// Loaded: 0x4000-0x40ff and 0x8000-0x800f.
memory_image two_blocks() {
    memory_image image;
    const std::vector<uint8_t> block(256, 0);
    image.load(0x4000, block.data(), 256, "a.bin", "a.bin");
    image.load(0x8000, block.data(), 16, "b.bin", "b.bin");
    return image;
}

TEST(address_range, defaults_to_the_loaded_image_and_takes_start_end_or_length) {
    const memory_image image = two_blocks();
    const struct {
        range_request request;
        uint32_t first;
        uint32_t last;
    } cases[] = {
        {{}, 0x4000, 0x800f},
        {{0x4080, std::nullopt, std::nullopt}, 0x4080, 0x800f},
        {{std::nullopt, 0x40ff, std::nullopt}, 0x4000, 0x40ff},
        {{0x4010, 0x4010, std::nullopt}, 0x4010, 0x4010},
        {{0x4010, std::nullopt, 16}, 0x4010, 0x401f},
        {{0x3000, std::nullopt, 0x1001}, 0x3000, 0x4000},  // reaches the first loaded byte
        {{0x7000, 0xffff, std::nullopt}, 0x7000, 0xffff},
        {{0x8000, std::nullopt, 0x8000}, 0x8000, 0xffff},
    };
    for (const auto& c : cases) {
        const address_range range = resolve_range(c.request, image);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

TEST(address_range, refuses_ranges_outside_the_space_or_the_image) {
    const memory_image image = two_blocks();
    const struct {
        range_request request;
        const char* message;
    } cases[] = {
        {{0x10000, std::nullopt, std::nullopt},
         "--start 0x10000 lies outside the 64 KiB address space (0x0000-0xffff)"},
        {{std::nullopt, 0x10000, std::nullopt},
         "--end 0x10000 lies outside the 64 KiB address space (0x0000-0xffff)"},
        {{0x4010, 0x400f, std::nullopt}, "--end 0x400f lies before the start 0x4010"},
        {{0x4010, std::nullopt, 0}, "--length 0 lists nothing"},
        {{0xff00, std::nullopt, 0x101}, "--length 257 from 0xff00 runs past 0xffff"},
        {{0x8010, std::nullopt, std::nullopt},
         "--start 0x8010 lies after the loaded image (0x4000-0x800f)"},
        {{0x4100, 0x7fff, std::nullopt},
         "no loaded byte lies in 0x4100-0x7fff (the inputs span 0x4000-0x800f)"},
        {{0x1000, std::nullopt, 0x3000},
         "no loaded byte lies in 0x1000-0x3fff (the inputs span 0x4000-0x800f)"},
    };
    for (const auto& c : cases) {
        try {
            resolve_range(c.request, image);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const usage_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(address_range, an_empty_image_has_nothing_to_list) {
    EXPECT_THROW(resolve_range({}, memory_image()), input_error);
}

}  // namespace
