// SPDX-License-Identifier: MIT
// The memory map: which bytes count as unused, how runs become regions and
// how regions become links in the picture.
#include "output/html/memory_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class map_of_image : public ::testing::Test {
protected:
    // data kinds for bytes loaded from origin, as the writer starts them.
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
        for (size_t i = 0; i < bytes.size(); ++i) kinds[origin + i] = region_kind::data;
    }
    memory_image image;
    std::vector<region_kind> kinds =
        std::vector<region_kind>(memory_image::SIZE, region_kind::not_loaded);
    std::vector<bool> referred = std::vector<bool>(memory_image::SIZE, false);
};

TEST_F(map_of_image, a_long_run_of_one_byte_that_nothing_refers_to_is_unused) {
    std::vector<uint8_t> bytes(MIN_UNUSED_RUN, 0xff);     // 0x1000: unused
    bytes.insert(bytes.end(), MIN_UNUSED_RUN - 1, 0x00);  // 0x1010: too short
    bytes.push_back(0x01);
    bytes.insert(bytes.end(), MIN_UNUSED_RUN, 0x00);  // 0x1020: referred to
    load(0x1000, bytes);
    referred[0x1025] = true;
    mark_unused(kinds, image, referred);
    EXPECT_EQ(kinds[0x1000], region_kind::unused);
    EXPECT_EQ(kinds[0x100f], region_kind::unused);
    EXPECT_EQ(kinds[0x1010], region_kind::data);
    EXPECT_EQ(kinds[0x1020], region_kind::data);
    EXPECT_EQ(kinds[0x0fff], region_kind::not_loaded);
}

TEST_F(map_of_image, code_among_fill_stays_code) {
    load(0x2000, std::vector<uint8_t>(40, 0x00));
    for (uint32_t a = 0x2008; a < 0x200a; ++a) kinds[a] = region_kind::code;
    mark_unused(kinds, image, referred);
    EXPECT_EQ(kinds[0x2000], region_kind::data);  // 8 bytes before the code
    EXPECT_EQ(kinds[0x2008], region_kind::code);
    EXPECT_EQ(kinds[0x200a], region_kind::unused);  // 30 after it
}

TEST_F(map_of_image, regions_are_the_runs_of_one_kind_over_the_whole_space) {
    load(0x4000, std::vector<uint8_t>(8, 0x01));
    kinds[0x4002] = region_kind::code;
    const std::vector<map_region> regions = map_regions(kinds);
    ASSERT_EQ(regions.size(), 5u);
    EXPECT_EQ(regions[0].first, 0x0000);
    EXPECT_EQ(regions[0].length, 0x4000u);
    EXPECT_EQ(regions[0].kind, region_kind::not_loaded);
    EXPECT_EQ(regions[2].first, 0x4002);
    EXPECT_EQ(regions[2].length, 1u);
    EXPECT_EQ(regions[2].kind, region_kind::code);
    EXPECT_EQ(regions[4].first, 0x4008);
    EXPECT_EQ(regions[4].length, 0xc000u - 8);
}

TEST(memory_map_picture, each_region_links_to_its_line_and_goes_on_in_the_next_bar) {
    const std::vector<map_region> regions = {{0x0000, 0x1ff0, region_kind::not_loaded},
                                             {0x1ff0, 0x20, region_kind::code},
                                             {0x2010, 0xdff0, region_kind::text}};
    std::string svg;
    append_memory_map(svg, regions, {"#g0000", "#l1ff0", ""});
    EXPECT_NE(svg.find("<a href=\"#l1ff0\"><title>1ff0-200f code, 32 bytes</title>"
                       "<rect class=\"code\" x=\"8736\" y=\"0\" width=\"16\""),
              std::string::npos)
        << svg;
    // The code's second half starts the next bar.
    EXPECT_NE(svg.find("<rect class=\"code\" x=\"560\" y=\"150\" width=\"16\""), std::string::npos);
    EXPECT_NE(svg.find("<a href=\"#g0000\"><title>0000-1fef not loaded"), std::string::npos);
    // A region without a line is no link.
    EXPECT_NE(svg.find("<g><title>2010-ffff text, 57328 bytes</title>"), std::string::npos);
    EXPECT_EQ(count_of(svg, "<a href="), 2u);
    EXPECT_NE(svg.find("<span class=\"swatch code\"></span>code <span class=\"count\">32</span>"),
              std::string::npos);
    EXPECT_NE(svg.find("not loaded <span class=\"count\">8176</span>"), std::string::npos);
}

}  // namespace
