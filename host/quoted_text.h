// SPDX-License-Identifier: MIT
// User text inside a message: quoted, cut to a length a terminal line can
// show, and with control characters spelled out, so that a line of a binary
// file or a 100,000-character option text cannot flood or garble the
// terminal. File names are not user text in this sense: a message names its
// file whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dir80_host {

// The most characters that one message shows of user text.
constexpr size_t QUOTED_TEXT_LIMIT = 80;

// 'text', or as much of it as QUOTED_TEXT_LIMIT characters show and how
// long it is. A control character shows as \xNN, four of the characters.
inline std::string quoted_user_text(std::string_view text) {
    constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    size_t taken = 0;
    for (; taken < text.size(); ++taken) {
        const auto byte = static_cast<unsigned char>(text[taken]);
        const bool control = byte < 0x20 || byte == 0x7f;
        if (shown.size() + (control ? 4 : 1) > QUOTED_TEXT_LIMIT) break;
        if (control) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xf];
        } else {
            shown += text[taken];
        }
    }
    std::string out = "'" + shown + "'";
    if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

}  // namespace dir80_host
