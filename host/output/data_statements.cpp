// SPDX-License-Identifier: MIT
#include "output/data_statements.h"

#include <algorithm>

#include "image/numbers.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

constexpr const char* DB = "db      ";
constexpr const char* DW = "dw      ";
constexpr const char* DS = "ds      ";
constexpr uint32_t BITS_IN_BYTE = 8;
constexpr uint32_t BITS_IN_WORD = 16;

// A double quote and a backslash stay numbers: the two assemblers read
// them differently inside quotes.
bool is_quotable(uint32_t value) {
    return value >= 0x20 && value <= 0x7e && value != '"' && value != '\\';
}

std::string binary(uint32_t value, uint32_t bits) {
    std::string text = "%";
    for (uint32_t bit = bits; bit-- > 0;) text += (value >> bit & 1) != 0 ? '1' : '0';
    return text;
}

void append_item(std::string& line, const std::string& item) {
    if (line.back() != ' ') line += ',';
    line += item;
}

// The bytes of a text part: each run of printable bytes in quotes.
void append_text(std::string& line, const memory_image& image, uint32_t address, uint32_t count) {
    for (uint32_t i = 0; i < count;) {
        const uint8_t byte = image.byte(static_cast<uint16_t>(address + i));
        if (!is_quotable(byte)) {
            append_item(line, byte_in_base(byte, number_base::standard));
            ++i;
            continue;
        }
        std::string run = "\"";
        while (i < count && is_quotable(image.byte(static_cast<uint16_t>(address + i)))) {
            run += static_cast<char>(image.byte(static_cast<uint16_t>(address + i)));
            ++i;
        }
        append_item(line, run + "\"");
    }
}

}  // namespace

std::string byte_in_base(uint8_t value, number_base base) {
    switch (base) {
        case number_base::binary:
            return binary(value, BITS_IN_BYTE);
        case number_base::character:
            if (is_quotable(value)) return std::string("\"") + static_cast<char>(value) + "\"";
            break;
        case number_base::decimal:
            return std::to_string(value);
        case number_base::negative:
            return value >= 0x80 ? "-" + std::to_string(0x100 - value) : std::to_string(value);
        case number_base::standard:
        case number_base::hex:
            break;
    }
    std::string text = "0x";
    append_hex2(text, value);
    return text;
}

std::string word_in_base(uint16_t value, number_base base) {
    switch (base) {
        case number_base::binary:
            return binary(value, BITS_IN_WORD);
        case number_base::character:
            if (is_quotable(value)) return std::string("\"") + static_cast<char>(value) + "\"";
            break;
        case number_base::decimal:
            return std::to_string(value);
        case number_base::negative:
            return value >= 0x8000 ? "-" + std::to_string(0x10000 - value) : std::to_string(value);
        case number_base::standard:
        case number_base::hex:
            break;
    }
    return hex16(value);
}

bool is_one_value(const memory_image& image, uint32_t address, uint32_t count) {
    const uint8_t first = image.byte(static_cast<uint16_t>(address));
    for (uint32_t i = 1; i < count; ++i) {
        if (image.byte(static_cast<uint16_t>(address + i)) != first) return false;
    }
    return true;
}

std::string statement_text(const memory_image& image, const data_statement& statement,
                           uint32_t offset, uint32_t count, const std::vector<symbol>& labels) {
    const uint32_t first = statement.address + offset;
    if (statement.form == statement_form::fill) {
        const uint8_t value = image.byte(static_cast<uint16_t>(first));
        const number_base base = statement.parts.empty() ? number_base::standard : statement.parts[0].base;
        std::string text = DS + std::to_string(count);
        if (value != 0 || base != number_base::standard) text += "," + byte_in_base(value, base);
        return text;
    }
    std::string line = statement.form == statement_form::words ? DW : DB;
    uint32_t part_start = 0;
    for (const statement_part& part : statement.parts) {
        const uint32_t begin = std::max(part_start, offset);
        const uint32_t end = std::min(part_start + part.length, offset + count);
        part_start += part.length;
        if (begin >= end) continue;
        const uint32_t at = statement.address + begin;
        if (part.text) {
            append_text(line, image, at, end - begin);
        } else if (statement.form == statement_form::words) {
            for (uint32_t i = 0; i + 1 < end - begin; i += 2) {
                const auto value = static_cast<uint16_t>(image.byte(static_cast<uint16_t>(at + i)) |
                                                         image.byte(static_cast<uint16_t>(at + i + 1)) << 8);
                const std::string_view name =
                    part.base == number_base::standard ? name_at(labels, value) : std::string_view{};
                append_item(line, name.empty() ? word_in_base(value, part.base) : std::string(name));
            }
        } else {
            for (uint32_t i = begin; i < end; ++i) {
                append_item(line, byte_in_base(image.byte(static_cast<uint16_t>(statement.address + i)),
                                               part.base));
            }
        }
    }
    return line;
}

}  // namespace dir80_host
