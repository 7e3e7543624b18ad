// SPDX-License-Identifier: MIT
// Warnings: something the user should know, while the run goes on and
// succeeds. Each is one line on standard error, "dir80: warning: ...",
// naming the file (and line) it is about, its control characters spelled
// out as in every message.
#pragma once

#include <iostream>
#include <string>

#include "quoted_text.h"

namespace dir80_host {

// Where warnings go; standard error unless a test or the fuzzer says else.
inline std::ostream*& warning_stream() {
    static std::ostream* stream = &std::cerr;
    return stream;
}

inline void warn(const std::string& message) {
    *warning_stream() << "dir80: warning: " << spelled_out(message) << '\n';
}

}  // namespace dir80_host
