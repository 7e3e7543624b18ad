// SPDX-License-Identifier: MIT
// The fixture of the reference queries' cases, both those through the entry
// points and those that look at the decoder behind them: each query's answer
// as the host's integer shows it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "support/test_host.h"

namespace references_tests {

// What a reference query returned through its entry point.
struct answer {
    int result;
    int32_t value;
    bool operator==(const answer& other) const {
        return result == other.result && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const answer& a) {
    return out << "{" << a.result << ", 0x" << std::hex << a.value << "}";
}

// The value the host's integer keeps when nothing is stored in it.
constexpr int32_t UNTOUCHED = -7;

inline answer code_ref(uint32_t address) {
    answer a{0, UNTOUCHED};
    a.result = vodis_ref_code(address, &a.value);
    return a;
}

inline answer data_ref(uint32_t address) {
    answer a{0, UNTOUCHED};
    a.result = vodis_ref_data(address, &a.value);
    return a;
}

constexpr answer NONE{0, UNTOUCHED};

class references : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_options();
        host.use();
    }
    test_support::test_host host;
};

}  // namespace references_tests
