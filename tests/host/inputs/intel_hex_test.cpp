// SPDX-License-Identifier: MIT
// Intel HEX records: what loads where, and each way a file can be bad.
#include "inputs/intel_hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace {

using dir80_host::input_error;
using dir80_host::load_intel_hex;
using dir80_host::looks_like_intel_hex;
using dir80_host::memory_image;

const char* const END = ":00000001FF\n";

std::string load_error(const std::string& text) {
    memory_image image;
    try {
        load_intel_hex(text, "t.hex", image);
    } catch (const input_error& e) {
        return e.what();
    }
    return "";
}

std::vector<uint8_t> bytes_at(const memory_image& image, uint32_t address, size_t count) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = address; a < address + count; ++a) {
        EXPECT_TRUE(image.loaded(a)) << std::hex << a;
        bytes.push_back(image.byte(a));
    }
    return bytes;
}

TEST(intel_hex, loads_data_records_at_their_addresses) {
    memory_image image;
    load_intel_hex(":034000002100801C\n:01FFFF00C938\n" + std::string(END), "t.hex", image);
    EXPECT_EQ(bytes_at(image, 0x4000, 3), (std::vector<uint8_t>{0x21, 0x00, 0x80}));
    EXPECT_EQ(bytes_at(image, 0xffff, 1), (std::vector<uint8_t>{0xc9}));
    EXPECT_FALSE(image.loaded(0x4003));
    EXPECT_EQ(image.lowest(), 0x4000u);
}

TEST(intel_hex, takes_crlf_blank_lines_lower_case_and_stops_at_the_end_record) {
    memory_image image;
    load_intel_hex("\r\n:034000002100801c\r\n\r\n:00000001ff\r\n:not read after the end\n", "t.hex",
                   image);
    EXPECT_EQ(bytes_at(image, 0x4000, 3), (std::vector<uint8_t>{0x21, 0x00, 0x80}));
}

TEST(intel_hex, applies_extended_addresses_that_stay_inside_64_kib) {
    memory_image image;
    // Segment 0x0200 is base 0x2000; linear 0x0000 goes back to base 0.
    load_intel_hex(
        ":020000020200FA\n:030010003E41C9A5\n:020000040000FA\n:01000000C936\n"
        ":0400000300001234B3\n:0400000500001234B1\n" +
            std::string(END),
        "t.hex", image);
    EXPECT_EQ(bytes_at(image, 0x2010, 3), (std::vector<uint8_t>{0x3e, 0x41, 0xc9}));
    EXPECT_EQ(bytes_at(image, 0x0000, 1), (std::vector<uint8_t>{0xc9}));
    EXPECT_FALSE(image.loaded(0x0010));
}

TEST(intel_hex, start_address_records_give_where_the_program_starts) {
    const struct {
        const char* records;
        std::optional<uint16_t> start;
    } cases[] = {
        {"", std::nullopt},
        {":0400000300001234B3\n", 0x1234},  // CS 0, IP 0x1234
        {":040000030001000FE9\n", 0x001f},  // CS 1 is 16, IP 0x000f
        {":040000030FFF000FDC\n", 0xffff},  // the last address as CS:IP
        {":040000050000800077\n", 0x8000},  // linear
        {":040000050000800077\n:040000050000800077\n", 0x8000},  // the same one again
    };
    for (const auto& c : cases) {
        memory_image image;
        EXPECT_EQ(load_intel_hex(std::string(c.records) + END, "t.hex", image), c.start)
            << c.records;
    }
}

TEST(intel_hex, data_records_stay_inside_the_bounds_given) {
    const dir80_host::hex_bounds area = {0x0100, 0xfeff, "the CP/M program area"};
    const struct {
        const char* records;
        const char* message;
    } cases[] = {
        {":01010000C935\n:02FEFE00C9C970\n", ""},
        {":03005000C90000E4\n",
         "t.hex:1: the record loads 0x0050-0x0052, outside the CP/M program area 0x0100-0xfeff"},
        {":01010000C935\n:03FEFE00C9C9C9A6\n",
         "t.hex:2: the record loads 0xfefe-0xff00, outside the CP/M program area 0x0100-0xfeff"},
    };
    for (const auto& c : cases) {
        memory_image image;
        std::string message;
        try {
            load_intel_hex(std::string(c.records) + END, "t.hex", image, &area);
        } catch (const input_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.records;
    }
}

TEST(intel_hex, names_the_file_and_line_of_a_bad_record) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {":03400000210080BD\n", "t.hex:1: bad checksum 0xbd (expected 0x1c)"},
        {"\n:034000002100801C\n034000002100801C\n",
         "t.hex:3: not an Intel HEX record (it must start with ':')"},
        {":0340000021008\n", "t.hex:1: odd number of hexadecimal digits in the record"},
        {":03400000210080GC\n",
         "t.hex:1: the record holds a character that is no hexadecimal digit"},
        {":00000001\n", "t.hex:1: the record is too short"},
        {":", "t.hex:1: the record is too short"},
        {":04400000210080BB\n",
         "t.hex:1: the record's byte count 0x04 does not match its 3 data bytes"},
        {":00000006FA\n", "t.hex:1: unknown record type 0x06"},
        {":0100000100FE\n", "t.hex:1: the end-of-file record carries data"},
        {":020000040001F9\n",
         "t.hex:1: extended linear address 0x0001 lies outside the 64 KiB address space"},
        {":020000021000EC\n",
         "t.hex:1: extended segment address 0x1000 lies outside the 64 KiB address space"},
        {":0100000400FB\n", "t.hex:1: an extended linear address record must hold 2 bytes"},
        {":03000003000012E8\n", "t.hex:1: a start address record must hold 4 bytes"},
        {":040000030FFF0010DB\n",
         "t.hex:1: the start address 0x10000 lies outside the 64 KiB address space"},
        {":0400000500010000F6\n",
         "t.hex:1: the start address 0x10000 lies outside the 64 KiB address space"},
        {":040000050000800077\n\n:040000050000900067\n",
         "t.hex:3: a second start address 0x9000 differs from 0x8000 at t.hex:1"},
        {":034000002100801C\n", "t.hex: no end-of-file record (the file may be cut short)"},
        {"", "t.hex: no end-of-file record (the file may be cut short)"},
        {":02FFFF002100DF\n",
         "t.hex:1: the data at 0xffff (2 bytes) runs past 0xffff, the end of the 64 KiB address "
         "space"},
        {":020000020FFFEE\n:020010002100CD\n",
         "t.hex:2: the data at 0x10000 (2 bytes) runs past 0xffff, the end of the 64 KiB address "
         "space"},
        {":034000002100801C\n:01400200C9F4\n",
         "t.hex:2: the byte at 0x4002 overlaps earlier data of the same file"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.text), c.message) << c.text;
}

TEST(looks_like_intel_hex, needs_a_whole_record_whose_count_and_checksum_agree) {
    const struct {
        const char* content;
        bool looks;
    } cases[] = {
        {":034000002100801C\n:00000001FF\n", true},
        {"\r\n\n:00000001FF\r\n", true},
        {":00000001FF", true},
        {":034000002100801D\n", false},  // checksum
        {":044000002100801C\n", false},  // byte count
        {":0340000021008G1C\n", false},  // digit
        {":", false},
        {"start = 0x4000\n", false},
        {"\x3e\x01\xc9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_intel_hex(c.content), c.looks) << c.content;
}

}  // namespace
