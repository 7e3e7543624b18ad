// SPDX-License-Identifier: MIT
// The two ways a run fails. Messages are complete sentences for the user,
// already naming the file (and line) they are about.
#pragma once

#include <stdexcept>
#include <string>

namespace dir80_host {

// A file, the module or the output cannot be used: exit status 1.
class input_error : public std::runtime_error {
public:
    explicit input_error(const std::string& message) : std::runtime_error(message) {}
};

// The command line asks for something impossible: exit status 2.
class usage_error : public std::runtime_error {
public:
    explicit usage_error(const std::string& message) : std::runtime_error(message) {}
};

constexpr int EXIT_INPUT_ERROR = 1;
constexpr int EXIT_USAGE_ERROR = 2;

}  // namespace dir80_host
