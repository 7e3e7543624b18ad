// SPDX-License-Identifier: MIT
// The fixture of the ED group's cases, both those through the entry points
// and those that drive the handler directly. The instructions stand at
// 0x1000; the word 0x1234 is stored at 0x8000 and at 0x4000, and the host
// knows no symbols unless a test names one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_host.h"

namespace extended_tests {

constexpr uint16_t AT = 0x1000;

class extended : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_options("noop");
        host.use();
        host.poke(0x8000, {0x34, 0x12});
        host.poke(0x4000, {0x34, 0x12});
    }
    test_support::rendered render(const std::vector<uint8_t>& bytes, uint16_t address = AT) {
        host.poke(address, bytes);
        return test_support::disassemble(address);
    }
    test_support::test_host host;
};

}  // namespace extended_tests
