// SPDX-License-Identifier: MIT
// db lines for bytes that are not code: up to eight items a line, each a
// byte in hexadecimal or a run of text in double quotes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dir80_host {

// At most this many bytes go into one line.
constexpr size_t DATA_LINE_BYTES = 32;

struct data_line {
    std::string text;  // "db      " and the items
    size_t length;     // how many of the bytes it holds, at least 1
};

// The first line for the count bytes (count at least 1). A run of four or
// more printable characters becomes text; a double quote and a backslash
// stay numbers, since the two assemblers give them different meanings.
// In text, declared so by the user, every printable character is quoted,
// however short its run.
data_line next_data_line(const uint8_t* bytes, size_t count, bool text = false);

// "ds      N" for count zeros, "ds      N,0xVV" for count bytes of value,
// which both assemblers fill in.
std::string fill_line_text(uint32_t count, uint8_t value);

class memory_image;

// Splits the count bytes from address on (wrapping past 0xffff) into db lines
// and hands each, with its address, to emit in order.
void for_each_data_line(const memory_image& image, uint32_t address, uint32_t count,
                        const std::function<void(uint32_t, const data_line&)>& emit,
                        bool text = false);

}  // namespace dir80_host
