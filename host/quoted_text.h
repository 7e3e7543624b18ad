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

// The length of the character at text[at]: a whole UTF-8 sequence, or one
// byte; and whether it is a control character: a byte below 0x20 or 0x7f,
// U+0080-U+009F in UTF-8 (which terminals take for the 8-bit forms of ESC
// and CSI), or a byte 0x80-0x9f that is no part of a UTF-8 sequence (a C1
// control in an 8-bit character set; in UTF-8 no character at all).
inline size_t character_at(std::string_view text, size_t at, bool& control) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        control = byte < 0x20 || byte == 0x7f;
        return 1;
    }
    const size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                          : byte >= 0xe0 && byte <= 0xef ? 3
                          : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                         : 0;
    if (length != 0 && at + length <= text.size()) {
        bool sequence = true;
        for (size_t i = 1; i < length; ++i) {
            sequence = sequence && (static_cast<unsigned char>(text[at + i]) & 0xc0) == 0x80;
        }
        if (sequence) {
            control = byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
            return length;
        }
    }
    control = byte <= 0x9f;
    return 1;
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
        bool control = false;
        const size_t length = character_at(text, at, control);
        if (control) {
            append_spelled(out, text.substr(at, length));
        } else {
            out.append(text.data() + at, length);
        }
        at += length;
    }
    return out;
}

// True when text holds a control character.
inline bool has_control_character(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        bool control = false;
        at += character_at(text, at, control);
        if (control) return true;
    }
    return false;
}

// 'text', or as much of it as limit characters show and how long it is. A
// control character shows as \xNN, four characters a byte.
inline std::string quoted_user_text(std::string_view text, size_t limit = QUOTED_TEXT_LIMIT) {
    std::string shown;
    size_t taken = 0;
    while (taken < text.size()) {
        bool control = false;
        const size_t length = character_at(text, taken, control);
        if (shown.size() + (control ? 4 * length : length) > limit) break;
        if (control) {
            append_spelled(shown, text.substr(taken, length));
        } else {
            shown.append(text.data() + taken, length);
        }
        taken += length;
    }
    std::string out = "'" + shown + "'";
    if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

}  // namespace dir80_host
