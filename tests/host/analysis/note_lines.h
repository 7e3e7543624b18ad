// SPDX-License-Identifier: MIT
// Address notes as text for comparing in tests: "4000 text" a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/code_map.h"

namespace dir80_test {

inline std::string note_lines(const std::vector<dir80_host::address_note>& notes) {
    std::string text;
    for (const dir80_host::address_note& note : notes) {
        char address[8];
        std::snprintf(address, sizeof address, "%04x ", note.address);
        text += address + note.text + "\n";
    }
    return text;
}

}  // namespace dir80_test
