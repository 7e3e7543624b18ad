// SPDX-License-Identifier: MIT
#include "output/data_lines.h"

#include <algorithm>

#include "image/memory_image.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {


constexpr size_t ITEMS_PER_LINE = 8;
constexpr size_t MIN_TEXT_RUN = 4;

bool is_quotable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7e && byte != '"' && byte != '\\';
}

}  // namespace

data_line next_data_line(const uint8_t* bytes, size_t count, bool text) {
    const size_t min_text_run = text ? 1 : MIN_TEXT_RUN;
    const size_t room = std::min(count, DATA_LINE_BYTES);
    data_line line{"db      ", 0};
    for (size_t items = 0; items < ITEMS_PER_LINE && line.length < room; ++items) {
        if (items > 0) line.text += ',';
        const uint8_t* at = bytes + line.length;
        const size_t left = room - line.length;
        size_t run = 0;
        while (run < left && is_quotable(at[run])) ++run;
        if (run >= min_text_run) {
            line.text += '"';
            line.text.append(reinterpret_cast<const char*>(at), run);
            line.text += '"';
            line.length += run;
        } else {
            line.text += "0x";
            append_hex2(line.text, at[0]);
            line.length += 1;
        }
    }
    return line;
}

std::string fill_line_text(uint32_t count, uint8_t value) {
    std::string text = "ds      " + std::to_string(count);
    if (value != 0) {
        text += ",0x";
        append_hex2(text, value);
    }
    return text;
}

void for_each_data_line(const memory_image& image, uint32_t address, uint32_t count,
                        const std::function<void(uint32_t, const data_line&)>& emit, bool text) {
    uint8_t bytes[DATA_LINE_BYTES];
    while (count > 0) {
        const size_t window = std::min<size_t>(count, DATA_LINE_BYTES);
        for (size_t i = 0; i < window; ++i)
            bytes[i] = image.byte(static_cast<uint16_t>((address + i) & 0xffff));
        const data_line line = next_data_line(bytes, window, text);
        emit(address, line);
        address += static_cast<uint32_t>(line.length);
        count -= static_cast<uint32_t>(line.length);
    }
}

}  // namespace dir80_host
