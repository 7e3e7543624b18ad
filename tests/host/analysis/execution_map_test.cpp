// SPDX-License-Identifier: MIT
// The forms of execution maps, and the lines that are refused.
#include "analysis/execution_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"

namespace {

using namespace dir80_host;

using addresses = std::vector<uint16_t>;

TEST(execution_map, the_text_forms_give_their_first_fields_in_order) {
    const struct {
        const char* name;
        const char* content;
        addresses expected;
    } cases[] = {
        {"Fuse's profiler", "0x4000,11\n0x4003,10\n0x0000,4\n", {0x4000, 0x4003, 0x0000}},
        {"one address a line, in every number form", "0x4000\n$4001\n4002h\n16387\n",
         {0x4000, 0x4001, 0x4002, 0x4003}},
        {"more columns, blanks and tabs", "0x4000 12 ld\n0x4001\t3\n  0x4002,1,2\n",
         {0x4000, 0x4001, 0x4002}},
        {"comments, blank lines and CRLF", "# map\r\n\r\n; more\r\n0x4000,1\r\n", {0x4000}},
        {"no newline at the end", "0x4000", {0x4000}},
        {"bare numbers are decimal", "16384\n100\n", {0x4000, 100}},
        {"a bare number with a letter makes them all hexadecimal", "4000\nc000\n0010\n",
         {0x4000, 0xc000, 0x0010}},
        {"an empty map", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_execution_map(c.content, "m.txt"), c.expected) << c.name;
    }
}

TEST(execution_map, the_bitmap_of_profile2map_has_one_bit_an_address) {
    std::string bitmap(0x2000, '\0');
    bitmap[0x800] = 0x09;  // 0x4000 and 0x4003, as profile2map writes them
    bitmap[0x1fff] = static_cast<char>(0x80);
    EXPECT_EQ(parse_execution_map(bitmap, "m.map"), (addresses{0x4000, 0x4003, 0xffff}));
    const std::string text_of_that_size(0x2000, '\n');
    EXPECT_TRUE(parse_execution_map(text_of_that_size, "m.txt").empty());
}

TEST(execution_map, a_bitmap_a_byte_short_or_long_is_refused_for_its_size) {
    for (const size_t size : {0x1fffu, 0x2001u}) {
        std::string bitmap(size, '\0');
        bitmap[0x800] = 0x09;
        try {
            parse_execution_map(bitmap, "m.map");
            ADD_FAILURE() << size << " bytes were taken";
        } catch (const input_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "m.map: " + std::to_string(size) +
                          " bytes of binary data, and an execution bitmap holds 8192 (a bit for "
                          "each address)");
        }
    }
}

TEST(execution_map, a_bad_line_is_refused_naming_the_file_and_the_line) {
    const struct {
        const char* content;
        const char* message;
    } cases[] = {
        {"0x4000\nstart,1\n",
         "m.txt:2: 'start' is not an address (write 0x4000, $4000, 4000h or 16384)"},
        {"0x4000\n\n0x10000\n", "m.txt:3: '0x10000' lies outside 0x0000-0xffff"},
        {"4000\nc0000\n", "m.txt:2: 'c0000' lies outside 0x0000-0xffff"},
        {",12\n", "m.txt:1: '' is not an address (write 0x4000, $4000, 4000h or 16384)"},
        {"\x01\x02\n",
         "m.txt: 3 bytes of binary data, and an execution bitmap holds 8192 (a bit "
         "for each address)"},
        {"0x4000 \xc3\xa9t\xc3\xa9\nstart\xc2\x9b\n",
         "m.txt:2: 'start\\xc2\\x9b' is not an address (write 0x4000, $4000, 4000h or 16384)"},
    };
    for (const auto& c : cases) {
        try {
            parse_execution_map(c.content, "m.txt");
            ADD_FAILURE() << c.content << " was taken";
        } catch (const input_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
