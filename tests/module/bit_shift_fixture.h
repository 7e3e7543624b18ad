// SPDX-License-Identifier: MIT
// The fixture of the CB group's cases, both those through the entry points
// and those that drive the handler directly: instructions at 0x1000, the
// byte column off.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_host.h"

namespace bit_shift_tests {

constexpr uint16_t AT = 0x1000;

class bit_shift : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_options("noop");
        host.use();
    }
    test_support::rendered render(const std::vector<uint8_t>& bytes, uint16_t address = AT) {
        host.poke(address, bytes);
        return test_support::disassemble(address);
    }
    test_support::test_host host;
};

}  // namespace bit_shift_tests
