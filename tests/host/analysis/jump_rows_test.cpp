// SPDX-License-Identifier: MIT
// Which rows of jp nn are taken for jump tables.
#include "analysis/jump_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace dir80_host;

struct found {
    uint16_t first;
    uint32_t entries;
    uint32_t step = 3;
    bool operator==(const found& other) const {
        return first == other.first && entries == other.entries && step == other.step;
    }
};

std::ostream& operator<<(std::ostream& out, const found& row) {
    return out << std::hex << row.first << "+" << std::dec << row.entries << "x" << row.step;
}

// bytes at origin; the bytes in taken are not free; targets in not_code
// may not be code, nor may unloaded ones.
std::vector<found> rows_in(uint16_t origin, const std::vector<uint8_t>& bytes,
                           const std::set<uint16_t>& taken = {},
                           const std::set<uint16_t>& not_code = {}) {
    memory_image image;
    image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    const auto free = [&](uint16_t address) { return taken.count(address) == 0; };
    const auto may_be_code = [&](uint16_t address) {
        return image.loaded(address) && not_code.count(address) == 0;
    };
    std::vector<found> result;
    for (const jump_row& row : find_jump_rows(image, free, may_be_code)) {
        result.push_back({row.first, row.entries, row.step});
    }
    return result;
}

// Three entries at 0x8000 into a routine area at 0x8010.
const std::vector<uint8_t> THREE = {0xc3, 0x10, 0x80, 0xc3, 0x12, 0x80, 0xc3, 0x14, 0x80,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xc9, 0x00, 0xc9, 0x00, 0xc9};

TEST(jump_rows, rows_of_three_or_more_entries_to_two_places_or_more) {
    std::vector<uint8_t> two = THREE;
    two[6] = 0x00;  // the third jp is a nop
    std::vector<uint8_t> one_place = THREE;
    one_place[4] = one_place[7] = 0x10;  // every entry to 0x8010
    std::vector<uint8_t> into_an_entry = THREE;
    into_an_entry[1] = 0x04;  // 0x8004: the second entry's operand
    std::vector<uint8_t> to_an_entry = THREE;
    to_an_entry[1] = 0x03;  // 0x8003: the second entry itself
    std::vector<uint8_t> filled(300, 0xc3);
    std::vector<uint8_t> resets = {0xc3, 0x00, 0x00, 0xc3, 0x00, 0x00, 0xc3, 0x00, 0x00,
                                   0xc3, 0x00, 0x00};
    const struct {
        const char* what;
        uint16_t origin;
        std::vector<uint8_t> bytes;
        std::set<uint16_t> taken, not_code;
        std::vector<found> rows;
    } cases[] = {
        {"three entries", 0x8000, THREE, {}, {}, {{0x8000, 3}}},
        {"two entries", 0x8000, two, {}, {}, {}},
        {"all to one place", 0x8000, one_place, {}, {}, {}},
        {"a fill of 0xc3", 0x8000, filled, {}, {}, {}},
        {"stubs that all reset", 0x0000, resets, {}, {}, {}},
        {"a target between two entries' starts", 0x8000, into_an_entry, {}, {}, {}},
        {"a target at an entry", 0x8000, to_an_entry, {}, {}, {{0x8000, 3}}},
        {"an entry's byte taken", 0x8000, THREE, {0x8005}, {}, {}},
        {"a target that is not code", 0x8000, THREE, {}, {0x8012}, {}},
        {"a target outside the image", 0x8000, {0xc3, 0x10, 0x80, 0xc3, 0x12, 0x80, 0xc3, 0x00,
                                                0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xc9, 0x00, 0xc9}, {}, {}, {}},
        {"the end of memory", 0xfff0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc3, 0xf0,
                                       0xff, 0xc3, 0xf1, 0xff, 0xc3, 0xf2, 0xff}, {}, {},
         {{0xfff7, 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_in(c.origin, c.bytes, c.taken, c.not_code), c.rows) << c.what;
    }
}

TEST(jump_rows, a_row_stops_at_the_first_byte_that_cannot_be_an_entry_and_rows_do_not_overlap) {
    // Four entries, then a jp whose target is not code, then three more.
    const std::vector<uint8_t> bytes = {0xc3, 0x00, 0x81, 0xc3, 0x01, 0x81, 0xc3, 0x02, 0x81,
                                        0xc3, 0x03, 0x81, 0xc3, 0x00, 0x8a, 0xc3, 0x04, 0x81,
                                        0xc3, 0x05, 0x81, 0xc3, 0x06, 0x81};
    std::vector<uint8_t> image(0x1000, 0x00);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    EXPECT_EQ(rows_in(0x8000, image, {}, {0x8a00}), (std::vector<found>{{0x8000, 4}, {0x800f, 3}}));

    // Four entries at 0x8000 (to 0x90c3 ... 0x93c3) hold three out of
    // step at 0x8001 (to 0xc390 ... 0xc392): the first row stands.
    const std::vector<uint8_t> interleaved = {0xc3, 0xc3, 0x90, 0xc3, 0xc3, 0x91, 0xc3,
                                              0xc3, 0x92, 0xc3, 0xc3, 0x93, 0x00};
    std::vector<uint8_t> wide(0x4400, 0x00);
    std::copy(interleaved.begin(), interleaved.end(), wide.begin());
    EXPECT_EQ(rows_in(0x8000, wide), (std::vector<found>{{0x8000, 4}}));
}

TEST(jump_rows, entries_padded_with_one_byte_each_make_a_row_when_the_padding_is_alike) {
    // jp nn; nop four times, as the MSX BIOS has them from 0x0008, to
    // routines at 0x0040 and on.
    std::vector<uint8_t> padded(0x60, 0x00);
    for (uint32_t i = 0; i < 4; ++i) {
        padded[8 + 4 * i] = 0xc3;
        padded[9 + 4 * i] = static_cast<uint8_t>(0x40 + 2 * i);
    }
    std::vector<uint8_t> mixed = padded;
    mixed[0x0f] = 0xff;  // the second entry's padding differs
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::set<uint16_t> taken;
        std::vector<found> rows;
    } cases[] = {
        {"four padded entries", padded, {}, {{0x0008, 4, 4}}},
        {"padding that differs", mixed, {}, {}},
        {"the last entry's padding taken", padded, {0x0017}, {{0x0008, 3, 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(rows_in(0x0000, c.bytes, c.taken), c.rows) << c.what;
}

}  // namespace

namespace {

using namespace dir80_host;

// Rows with entries decoded already and rows of stubs, through the full probe:
// bytes in decoded are a jp decoded before; straight says every prefix of
// the stub's length is one that goes straight on.
std::vector<found> rows_with(const std::vector<uint8_t>& bytes, const std::set<uint16_t>& decoded) {
    memory_image image;
    image.load(0x0000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    const auto taken = [&](uint16_t address) {
        for (const uint16_t jump : decoded) {
            if (address >= jump && address < jump + 3) return true;
        }
        return false;
    };
    const row_probe probe{[&](uint16_t a) { return !taken(a); },
                          [&](uint16_t a) { return image.loaded(a); },
                          [&](uint16_t a) { return decoded.count(a) != 0; },
                          [&](uint16_t a, uint32_t length) { return length == 1 && !taken(a); }};
    std::vector<found> result;
    for (const jump_row& row : find_jump_rows(image, probe)) {
        result.push_back({row.first, row.entries, row.step});
        EXPECT_EQ(row.jump_at, row.step == 4 && bytes[row.first] != 0xc3 ? 1u : 0u);
    }
    return result;
}

TEST(jump_rows, entries_decoded_already_are_members_and_stubs_start_at_their_first_byte) {
    // Five jp at 0x0010 into routines at 0x0040 on.
    std::vector<uint8_t> plain(0x60, 0xc9);
    for (uint32_t i = 0; i < 5; ++i) {
        plain[0x10 + 3 * i] = 0xc3;
        plain[0x11 + 3 * i] = static_cast<uint8_t>(0x40 + 2 * i);
        plain[0x12 + 3 * i] = 0x00;
    }
    // Four ei; jp nn stubs at 0x0010.
    std::vector<uint8_t> stubs(0x60, 0xc9);
    for (uint32_t i = 0; i < 4; ++i) {
        stubs[0x10 + 4 * i] = 0xfb;
        stubs[0x11 + 4 * i] = 0xc3;
        stubs[0x12 + 4 * i] = static_cast<uint8_t>(0x40 + 2 * i);
        stubs[0x13 + 4 * i] = 0x00;
    }
    EXPECT_EQ(rows_with(plain, {}), (std::vector<found>{{0x0010, 5}}));
    EXPECT_EQ(rows_with(plain, {0x0013, 0x0019}), (std::vector<found>{{0x0010, 5}}))
        << "the program calls the second and the fourth";
    EXPECT_EQ(rows_with(stubs, {}), (std::vector<found>{{0x0010, 4, 4}}));
}

}  // namespace
