// SPDX-License-Identifier: MIT
// The fixture of the option text's cases, both those that watch the entry
// points and those that read the module's flags themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "support/test_host.h"

namespace options_tests {

constexpr char MESSAGE[] = "must be one of: sym, nosym, op, noop, ill, noill, mtx, nomtx";

// The four flags, in the order sym, op, ill, mtx.
struct flags {
    int32_t sym, op, ill, mtx;
    bool operator==(const flags& o) const {
        return sym == o.sym && op == o.op && ill == o.ill && mtx == o.mtx;
    }
};

inline std::ostream& operator<<(std::ostream& out, const flags& f) {
    return out << "{sym " << f.sym << ", op " << f.op << ", ill " << f.ill << ", mtx " << f.mtx
               << "}";
}

struct option_case {
    std::string text;
    int result;
    flags after;
};

class options : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_options(); }

    // Applies text from the load values; the message pointer starts at a
    // sentinel so that a write to it shows.
    int apply(const std::string& text) {
        message = SENTINEL;
        return vodis_options(text.c_str(), &message);
    }
    // Applies c.text and checks the result, the message and the flags left
    // behind. It reads the module's own flags, so it is defined with the
    // cases that use it, in options_internal_test.cpp.
    void check(const option_case& c);

    static constexpr const char* SENTINEL = "untouched";
    const char* message = nullptr;
};

}  // namespace options_tests
