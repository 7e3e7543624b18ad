// SPDX-License-Identifier: MIT
// What every message a user can cause must look like, for the host's fuzz
// targets: one line, naming its file first, short enough for a terminal
// however long the text that caused it, with no control character. A
// broken rule aborts, so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quoted_text.h"

namespace dir80_fuzz {

// A file's name, what is wrong and the user's text it quotes: at most 80
// characters a quote, and two quotes at most (a symbol file's skipped line,
// 64 of them, and the word in it that is wrong) fit easily.
constexpr size_t MESSAGE_LIMIT = 320;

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
    if (dir80_host::has_control_character(message))
        broken("the message holds a control character: " + dir80_host::spelled_out(shown));
}

// As above, for a message about one line of a text file: "FILE:LINE: ...".
inline void check_line_message(std::string_view message, std::string_view file) {
    check_message(message, file);
    const std::string shown(message.substr(0, MESSAGE_LIMIT));
    size_t at = file.size();
    if (at >= message.size() || message[at] != ':') broken("the message names no line: " + shown);
    ++at;
    if (at >= message.size() || message[at] < '1' || message[at] > '9') {
        broken("the message names no line: " + shown);
    }
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
    if (message.substr(at, 2) != ": ") broken("the message names no line: " + shown);
}

// A message about a file, "FILE: ..." or, for a file of lines (Intel HEX
// read as a CP/M program), "FILE:LINE: ...".
inline void check_file_message(std::string_view message, std::string_view file) {
    const std::string with_colon = std::string(file) + ":";
    if (message.substr(0, with_colon.size()) == with_colon && message.size() > with_colon.size() &&
        message[with_colon.size()] >= '1' && message[with_colon.size()] <= '9') {
        check_line_message(message, file);
        return;
    }
    check_message(message, std::string(file) + ": ");
}

}  // namespace dir80_fuzz
