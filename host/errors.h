// SPDX-License-Identifier: MIT
// The two ways a run fails. Messages are complete sentences for the user,
// already naming the file (and line) they are about. Whatever text went
// into one, a message has no control character: each is spelled out as
// \xNN, so that a file's name or a path from a control file can neither
// break the message's line nor reach the terminal raw.
#pragma once

#include <stdexcept>
#include <string>

#include "quoted_text.h"

namespace dir80_host {

// A file, the module or the output cannot be used: exit status 1.
class input_error : public std::runtime_error {
public:
    explicit input_error(const std::string& message) : std::runtime_error(spelled_out(message)) {}
};

// The command line asks for something impossible: exit status 2.
class usage_error : public std::runtime_error {
public:
    explicit usage_error(const std::string& message) : std::runtime_error(spelled_out(message)) {}
};

constexpr int EXIT_INPUT_ERROR = 1;
constexpr int EXIT_USAGE_ERROR = 2;

}  // namespace dir80_host
