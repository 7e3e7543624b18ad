/*
 * Turns bytes that are not code into db lines. The loop over a block copies up to 32 image bytes
 * into a local window, lets the line builder take as many as fit, emits that line and moves on by
 * the length it took. Bytes left in the window are read again for the next line.
 */
#include "data_lines.h"

#include <algorithm>

#include "memory_image.h"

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
        // The run is measured afresh for each item. For 41 42 43 00 it is 3, then 2, then 1, all
        // too short, so the line reads 0x41,0x42,0x43,0x00.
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

void for_each_data_line(const memory_image& image, uint32_t address, uint32_t count,
                        const std::function<void(uint32_t, const data_line&)>& emit) {
    uint8_t bytes[DATA_LINE_BYTES];
    while (count > 0) {
        const size_t window = std::min<size_t>(count, DATA_LINE_BYTES);
        for (size_t i = 0; i < window; ++i)
            bytes[i] = image.byte(static_cast<uint16_t>((address + i) & 0xffff));
        const data_line line = next_data_line(bytes, window);
        emit(address, line);
        // The window is never empty here, so the length is at least 1 and the loop ends.
        address += static_cast<uint32_t>(line.length);
        count -= static_cast<uint32_t>(line.length);
    }
}

}  // namespace dir80_host
