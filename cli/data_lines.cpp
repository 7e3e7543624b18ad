#include "data_lines.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr size_t ITEMS_PER_LINE = 8;
constexpr size_t MIN_TEXT_RUN = 4;
constexpr char HEX_DIGITS[] = "0123456789abcdef";

bool is_quotable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7e && byte != '"' && byte != '\\';
}

}  // namespace

data_line next_data_line(const uint8_t* bytes, size_t count) {
    const size_t room = std::min(count, DATA_LINE_BYTES);
    data_line line{"db      ", 0};
    for (size_t items = 0; items < ITEMS_PER_LINE && line.length < room; ++items) {
        if (items > 0) line.text += ',';
        const uint8_t* at = bytes + line.length;
        const size_t left = room - line.length;
        size_t run = 0;
        while (run < left && is_quotable(at[run])) ++run;
        if (run >= MIN_TEXT_RUN) {
            line.text += '"';
            line.text.append(reinterpret_cast<const char*>(at), run);
            line.text += '"';
            line.length += run;
        } else {
            line.text += "0x";
            line.text += HEX_DIGITS[at[0] >> 4];
            line.text += HEX_DIGITS[at[0] & 0xf];
            line.length += 1;
        }
    }
    return line;
}

}  // namespace dir80_host
