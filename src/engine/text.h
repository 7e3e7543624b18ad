// SPDX-License-Identifier: MIT
// Writes one line of text at a time: fixed texts, and numbers in the
// system's fixed-width lower-case hexadecimal. Hand-written because this is
// the hot path of every instruction; nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/hex_digits.h"

namespace dir80 {

// A fixed text of 1 to 16 characters with its length, so that writing it
// needs no scan for its end.
struct short_text {
    const char* text;
    uint8_t length;
};

template <size_t N>
constexpr short_text make_short_text(const char (&s)[N]) {
    static_assert(N >= 2 && N - 1 <= 16, "a short text has 1 to 16 characters");
    return {s, static_cast<uint8_t>(N - 1)};
}

// The two digits of every byte value, "00" to "ff", so that a byte is
// written with one lookup.
struct hex_pair_table {
    char digits[512] = {};
    constexpr hex_pair_table() {
        for (int v = 0; v < 256; ++v) {
            digits[2 * v] = dir80_common::HEX_DIGITS[v >> 4];
            digits[2 * v + 1] = dir80_common::HEX_DIGITS[v & 15];
        }
    }
};
inline constexpr hex_pair_table HEX_PAIRS;

class text_writer {
public:
    explicit text_writer(char* at) : p_(at) {}

    // A fixed text whose length the compiler knows.
    template <size_t N>
    void put(const char (&s)[N]) {
        std::memcpy(p_, s, N - 1);
        p_ += N - 1;
    }
    void put(const short_text& s) { put_n(s.text, s.length); }
    // n characters of s, 1 to 16. Two overlapping moves cover every length
    // of a size class, so there is no loop whose exit depends on the text.
    void put_n(const char* s, size_t n) {
        if (n >= 8) {
            put_8_to_16(s, n);
            return;
        }
        if (n >= 4) {
            move<4>(p_, s);
            move<4>(p_ + n - 4, s + n - 4);
        } else {
            p_[0] = s[0];
            p_[n / 2] = s[n / 2];
            p_[n - 1] = s[n - 1];
        }
        p_ += n;
    }
    // n characters of s, 8 to 16, for texts known to be that long.
    void put_8_to_16(const char* s, size_t n) {
        move<8>(p_, s);
        move<8>(p_ + n - 8, s + n - 8);
        p_ += n;
    }
    // n characters of s, 0 to 4: the text that closes an operand, ")" or "),hl".
    void put_up_to_4(const char* s, size_t n) {
        if (n >= 2) {
            move<2>(p_, s);
            move<2>(p_ + n - 2, s + n - 2);
        } else if (n == 1) {
            p_[0] = s[0];
        }
        p_ += n;
    }
    // Any number of characters, as for a name the host wrote.
    void put_bytes(const char* s, size_t n) {
        std::memcpy(p_, s, n);
        p_ += n;
    }
    // Register and register-pair names are two characters: "hl", "ix", "af".
    void put_pair(const char* name) { put_n(name, 2); }
    void put_char(char c) { *p_++ = c; }

    // "0x%02x"
    void hex8(uint8_t v) {
        put("0x");
        digits8(v);
    }
    // "0x%04x"
    void hex16(uint16_t v) {
        put("0x");
        digits8(static_cast<uint8_t>(v >> 8));
        digits8(static_cast<uint8_t>(v));
    }
    // "%02x": two digits without the prefix.
    void digits8(uint8_t v) {
        move<2>(p_, HEX_PAIRS.digits + 2 * v);
        p_ += 2;
    }
    // "0x%04x" of a 32-bit value: at least four digits, more when needed.
    void hex_min4(uint32_t v) {
        int count = 4;
        while (count < 8 && (v >> (4 * count)) != 0) ++count;
        *p_++ = '0';
        *p_++ = 'x';
        for (int i = count - 1; i >= 0; --i) *p_++ = dir80_common::HEX_DIGITS[(v >> (4 * i)) & 15];
    }
    // " ; ='c'" after an immediate byte, when the byte is printable.
    // Written whether or not the byte is printable, into a scratch place
    // when it is not, so that no branch depends on the byte's value.
    void char_comment(uint8_t v) {
        char scratch[8];
        const bool shown = is_printable(v);
        char* to = shown ? p_ : scratch;
        std::memcpy(to, " ; ='", 5);
        to[5] = static_cast<char>(v);
        to[6] = '\'';
        p_ += shown ? 7 : 0;
    }

    void end() { *p_ = '\0'; }
    char* position() const { return p_; }

    static bool is_printable(uint8_t v) { return v >= 0x20 && v <= 0x7e; }

private:
    template <size_t N>
    static void move(char* to, const char* from) {
        std::memcpy(to, from, N);
    }

    char* p_;
};

}  // namespace dir80
