// SPDX-License-Identifier: MIT
// Taking a fuzz input apart: little-endian numbers, byte strings and choices
// read from the front, with the rest left for the target's own use. A read
// past the end fails (numbers) or comes back short (byte strings), so every
// input, however short, is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dir80_fuzz {

class fuzz_input {
public:
    fuzz_input(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    bool empty() const { return left_ == 0; }
    size_t left() const { return left_; }

    bool u8(uint8_t& v) {
        if (left_ < 1) return false;
        v = *p_++;
        --left_;
        return true;
    }
    bool u16(uint16_t& v) {
        uint8_t low, high;
        if (!u8(low) || !u8(high)) return false;
        v = static_cast<uint16_t>(low | high << 8);
        return true;
    }
    bool u32(uint32_t& v) {
        uint16_t low, high;
        if (!u16(low) || !u16(high)) return false;
        v = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
        return true;
    }
    // The next byte, or fallback at the end of the input.
    uint8_t u8_or(uint8_t fallback) {
        uint8_t v;
        return u8(v) ? v : fallback;
    }
    uint16_t u16_or(uint16_t fallback) {
        uint16_t v;
        return u16(v) ? v : fallback;
    }
    // Up to count bytes; fewer when the input ends first.
    std::string bytes(size_t count) {
        const size_t n = count < left_ ? count : left_;
        std::string out(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return out;
    }
    // Everything that is left.
    std::string rest() { return bytes(left_); }

private:
    const uint8_t* p_;
    size_t left_;
};

}  // namespace dir80_fuzz
