// SPDX-License-Identifier: MIT
// What every message a user can cause must look like, for the host's fuzz
// targets: one line, naming its file first, short enough for a terminal
// however long the text that caused it. A broken rule aborts, so that the
// fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dir80_fuzz {

// A file's name, what is wrong and 80 characters of quoted text (the most a
// message quotes of the user's text) fit easily.
constexpr size_t MESSAGE_LIMIT = 256;

[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "broken rule: %s\n", what.c_str());
    std::abort();
}

inline void check_message(std::string_view message, std::string_view file) {
    const std::string shown(message.substr(0, MESSAGE_LIMIT));
    if (message.substr(0, file.size()) != file)
        broken("the message does not start with the file's name: " + shown);
    if (message.find('\n') != std::string_view::npos)
        broken("the message is more than one line: " + shown);
    if (message.size() > MESSAGE_LIMIT)
        broken("the message has " + std::to_string(message.size()) + " characters: " + shown);
}

}  // namespace dir80_fuzz
