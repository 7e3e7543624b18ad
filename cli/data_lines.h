// db lines for bytes that are not code: up to eight items a line, each a
// byte in hexadecimal or a run of text in double quotes.
#pragma once

#include <cstddef>
#include <cstdint>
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
data_line next_data_line(const uint8_t* bytes, size_t count);

}  // namespace dir80_host
