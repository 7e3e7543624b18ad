// SPDX-License-Identifier: MIT
// The fixture of the main opcode table's cases, both those through the entry
// points and those that drive the handlers directly. Memory that the load
// comments read: the word 0x1234 at 0x8000.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace unprefixed_tests {

struct text_case {
    std::vector<uint8_t> bytes;
    const char* text;
    int32_t length;
};

inline std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", b);
        out += digits;
    }
    return out;
}

class unprefixed : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_options("noop");
        host.use();
        host.poke(0x8000, {0x34, 0x12});
    }
    void check(uint16_t address, const text_case& c) {
        host.poke(address, c.bytes);
        const test_support::rendered r = test_support::disassemble(address);
        EXPECT_EQ(r.result, 1) << hex_bytes(c.bytes);
        EXPECT_EQ(r.text, c.text) << hex_bytes(c.bytes);
        EXPECT_EQ(r.length, c.length) << hex_bytes(c.bytes);
    }
    template <size_t N>
    void check_all(uint16_t address, const text_case (&cases)[N]) {
        for (const text_case& c : cases) check(address, c);
    }
    test_support::test_host host;
};

}  // namespace unprefixed_tests
