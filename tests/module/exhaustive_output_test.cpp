// SPDX-License-Identifier: MIT
// Every line the module writes for every encoding of up to four bytes, under
// every combination of the four options, against checksums recorded once
// from the module (exhaustive_output_checksums.inc says how). Each group
// fixes the leading bytes and runs the next two through all 65,536 values;
// the bytes after them come from a fixed pseudo-random image, so operands,
// comments and restart parameters vary too. The host names some addresses,
// hides others behind "$" names and refuses one page, so that symbols,
// dropped comments and refused parameters all count.
#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dir80.h"

namespace {

struct group {
    const char* name;
    std::vector<uint8_t> lead;
};

const group GROUPS[] = {
    {"xx_xx", {}},        {"dd_xx_xx", {0xdd}},          {"fd_xx_xx", {0xfd}},
    {"ed_xx_xx", {0xed}}, {"dd_cb_xx_xx", {0xdd, 0xcb}}, {"fd_cb_xx_xx", {0xfd, 0xcb}},
};

// Where each group is placed, and the seed of the image around it: once in
// the middle of memory, once so that the encoding runs across 0xffff.
struct placement {
    uint16_t address;
    uint32_t seed;
};

const placement PLACEMENTS[] = {{0x4000, 0x2545f491}, {0xfffe, 0x9e3779b9}};

struct recorded {
    const char* group;
    const char* options;
    uint64_t checksums[2];  // one for each placement
};

const recorded RECORDED[] = {
#include "exhaustive_output_checksums.inc"
};

constexpr uint32_t REFUSED_FIRST = 0xe000;
constexpr uint32_t REFUSED_LAST = 0xe0ff;

std::array<uint8_t, 65536> image;

int DIR80_CALLBACK read_image(uint32_t address, uint8_t* value) {
    if (address >= REFUSED_FIRST && address <= REFUSED_LAST) return 0;
    *value = image[address & 0xffff];
    return 1;
}

// "l_XXXX" at every sixteenth address, "m_XXXX+5" five past it, and a
// "$" name, which counts as none, three past it.
int DIR80_CALLBACK name_some(uint32_t address, char* name, int32_t* offset) {
    const unsigned low = address & 15;
    if (low != 0 && low != 5 && low != 3) return 0;
    std::snprintf(name, 16, "%s%04x", low == 0 ? "l_" : low == 5 ? "m_" : "$h_", address & ~15u);
    *offset = low == 5 ? 5 : 0;
    return 1;
}

void fill_image(uint32_t seed) {
    uint32_t x = seed;
    for (uint8_t& byte : image) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8_t>(x >> 24);
    }
}

struct fnv1a {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 0x100000001b3ull;
        }
    }
};

// The result, and with success the length and the line with its NUL.
uint64_t checksum_of(const group& g, const placement& p) {
    fill_image(p.seed);
    const auto at = [&](size_t i) -> uint8_t& { return image[(p.address + i) & 0xffff]; };
    for (size_t i = 0; i < g.lead.size(); ++i) at(i) = g.lead[i];
    const size_t first = g.lead.size();
    fnv1a sum;
    char line[512];
    for (uint32_t pair = 0; pair < 65536; ++pair) {
        at(first) = static_cast<uint8_t>(pair >> 8);
        at(first + 1) = static_cast<uint8_t>(pair);
        int32_t length = -1;
        const int result = vodis_disassemble(p.address, &length, line);
        sum.add(&result, sizeof result);
        if (result != 1) continue;
        sum.add(&length, sizeof length);
        sum.add(line, std::strlen(line) + 1);
    }
    return sum.value;
}

std::string options_text(unsigned combination) {
    std::string text = combination & 1 ? "sym" : "nosym";
    text += combination & 2 ? ",op" : ",noop";
    text += combination & 4 ? ",ill" : ",noill";
    text += combination & 8 ? ",mtx" : ",nomtx";
    return text;
}

TEST(exhaustive_output, every_short_encoding_under_every_option_combination) {
    // DIR80_RECORD_CHECKSUMS=1 prints the table that the .inc file holds.
    const bool record = std::getenv("DIR80_RECORD_CHECKSUMS") != nullptr;
    int32_t reserved = 0;
    vodis_init(read_image, name_some, &reserved);
    size_t row = 0;
    for (unsigned combination = 0; combination < 16; ++combination) {
        const std::string options = options_text(combination);
        const char* message = nullptr;
        ASSERT_EQ(vodis_options(options.c_str(), &message), 1);
        for (const group& g : GROUPS) {
            uint64_t checksums[2];
            for (size_t i = 0; i < 2; ++i) checksums[i] = checksum_of(g, PLACEMENTS[i]);
            if (record) {
                std::printf("    {\"%s\", \"%s\", {0x%016" PRIx64 ", 0x%016" PRIx64 "}},\n", g.name,
                            options.c_str(), checksums[0], checksums[1]);
                continue;
            }
            ASSERT_LT(row, sizeof RECORDED / sizeof RECORDED[0]);
            const recorded& expected = RECORDED[row++];
            ASSERT_STREQ(expected.group, g.name);
            ASSERT_EQ(expected.options, options);
            for (size_t i = 0; i < 2; ++i)
                EXPECT_EQ(expected.checksums[i], checksums[i])
                    << g.name << " under " << options << " at 0x" << std::hex
                    << PLACEMENTS[i].address;
        }
    }
    if (!record) {
        EXPECT_EQ(row, sizeof RECORDED / sizeof RECORDED[0]);
    }
    const char* message = nullptr;
    vodis_options("sym,op,ill,nomtx", &message);
}

}  // namespace
