// SPDX-License-Identifier: MIT
// User text inside a message or an output: control characters spelled out,
// so that a control file, a symbol file or an option cannot clear the
// screen, set the window title or break a line of whoever lists it; in a
// message also quoted and cut to a length a terminal line can show, so that
// a line of a binary file or a 100,000-character option text cannot flood
// the terminal. File names in messages are the user's own words and are not
// cut, but they are spelled out too (see errors.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dir80_host {

// The most characters that one message shows of user text.
constexpr size_t QUOTED_TEXT_LIMIT = 80;

// The number of bytes from text[at] on that make one control character: a
// byte below 0x20 or 0x7f, or the two bytes of UTF-8 for U+0080-U+009F
// (which terminals take for the 8-bit forms of ESC and CSI); 0 for others.
inline size_t control_character_at(std::string_view text, size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) return 1;
    if (byte == 0xc2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9f) return 2;
    }
    return 0;
}

// Appends each byte of a control character as \xNN.
inline void append_spelled(std::string& out, std::string_view bytes) {
    constexpr char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
    }
}

// text with every control character spelled out as \xNN, whole.
inline std::string spelled_out(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t control = control_character_at(text, at);
        if (control == 0) {
            out += text[at++];
        } else {
            append_spelled(out, text.substr(at, control));
            at += control;
        }
    }
    return out;
}

// True when text holds a control character.
inline bool has_control_character(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (control_character_at(text, at) != 0) return true;
    }
    return false;
}

// 'text', or as much of it as QUOTED_TEXT_LIMIT characters show and how
// long it is. A control character shows as \xNN, four characters a byte.
inline std::string quoted_user_text(std::string_view text) {
    std::string shown;
    size_t taken = 0;
    while (taken < text.size()) {
        const size_t control = control_character_at(text, taken);
        if (shown.size() + (control == 0 ? 1 : 4 * control) > QUOTED_TEXT_LIMIT) break;
        if (control == 0) {
            shown += text[taken++];
        } else {
            append_spelled(shown, text.substr(taken, control));
            taken += control;
        }
    }
    std::string out = "'" + shown + "'";
    if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

}  // namespace dir80_host
