// SPDX-License-Identifier: MIT
#include "analysis/execution_map.h"

#include <algorithm>
#include <optional>

#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr size_t BITMAP_SIZE = 0x10000 / 8;

bool is_text_byte(unsigned char c) {
    return c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7f);
}

// A bitmap is binary: its zero bytes alone tell it from text.
bool is_bitmap(std::string_view content) {
    return content.size() == BITMAP_SIZE &&
           !std::all_of(content.begin(), content.end(),
                        [](char c) { return is_text_byte(static_cast<unsigned char>(c)); });
}

// Binary content of another size: a control character that no text holds.
// Bytes from 0x80 on may be UTF-8 in a comment.
bool is_binary(std::string_view content) {
    return std::any_of(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return !is_text_byte(byte) && byte < 0x80;
    });
}

std::vector<uint16_t> bitmap_addresses(std::string_view content) {
    std::vector<uint16_t> addresses;
    for (size_t i = 0; i < content.size(); ++i) {
        const auto bits = static_cast<unsigned char>(content[i]);
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((bits >> bit) & 1u) addresses.push_back(static_cast<uint16_t>(i * 8 + bit));
        }
    }
    return addresses;
}

bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

bool is_bare(std::string_view field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool has_hex_letter(std::string_view field) {
    return std::any_of(field.begin(), field.end(), [](char c) {
        return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::optional<uint32_t> bare_hex(std::string_view field) {
    if (field.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : field) {
        const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0')
                                        : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

std::string quoted(std::string_view field) { return quoted_user_text(field); }

struct map_line {
    size_t number;
    std::string_view first_field;
};

// The first field of each line that holds one.
std::vector<map_line> first_fields(std::string_view content) {
    std::vector<map_line> lines;
    size_t number = 0;
    while (!content.empty()) {
        ++number;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        line.remove_prefix(start);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        size_t stop = 0;
        while (stop < line.size() && !is_separator(line[stop])) ++stop;
        lines.push_back({number, line.substr(0, stop)});
    }
    return lines;
}

}  // namespace

std::vector<uint16_t> parse_execution_map(std::string_view content, const std::string& file) {
    if (is_bitmap(content)) return bitmap_addresses(content);
    if (is_binary(content)) {
        throw input_error(file + ": " + std::to_string(content.size()) +
                          " bytes of binary data, and an execution bitmap holds " +
                          std::to_string(BITMAP_SIZE) + " (a bit for each address)");
    }
    const std::vector<map_line> lines = first_fields(content);
    const bool bare_is_hex = std::any_of(lines.begin(), lines.end(), [](const map_line& line) {
        return is_bare(line.first_field) && has_hex_letter(line.first_field);
    });
    std::vector<uint16_t> addresses;
    addresses.reserve(lines.size());
    for (const map_line& line : lines) {
        const std::string where = file + ":" + std::to_string(line.number) + ": ";
        const std::optional<uint32_t> value = bare_is_hex && is_bare(line.first_field)
                                                  ? bare_hex(line.first_field)
                                                  : parse_number(line.first_field);
        if (!value) {
            throw input_error(where + quoted(line.first_field) +
                              " is not an address (write 0x4000, $4000, 4000h or 16384)");
        }
        if (*value > 0xffff) {
            throw input_error(where + quoted(line.first_field) + " lies outside 0x0000-0xffff");
        }
        addresses.push_back(static_cast<uint16_t>(*value));
    }
    return addresses;
}

}  // namespace dir80_host
