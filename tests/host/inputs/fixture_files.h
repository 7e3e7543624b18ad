// SPDX-License-Identifier: MIT
// The input fixtures of tests/fixtures/inputs, made by the tools named in
// its README, read whole.
#pragma once

#include <string>

#include "inputs/file_reading.h"

namespace dir80_test {

inline std::string fixture_path(const std::string& name) {
    return std::string(DIR80_INPUT_FIXTURES) + "/" + name;
}

inline std::string fixture(const std::string& name) {
    return dir80_host::read_file(fixture_path(name));
}

}  // namespace dir80_test
