// SPDX-License-Identifier: MIT
#include "control/sub_block_lengths.h"

#include <algorithm>

#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr uint32_t DEFAULT_BYTES_PER_STATEMENT = 8;
constexpr uint32_t BYTES_PER_WORD = 2;
constexpr std::string_view LETTERS = "bcdhmnBT";

// Cuts the next separated piece off the front of text; false when none is
// left. A text of n separators holds n + 1 pieces.
bool next_piece(std::string_view& text, bool& done, char separator, std::string_view& piece) {
    if (done) return false;
    const size_t at = text.find(separator);
    piece = text.substr(0, at);
    if (at == std::string_view::npos) {
        done = true;
    } else {
        text.remove_prefix(at + 1);
    }
    return true;
}

// Decimal, $hex or %binary, as SkoolKit writes lengths.
std::optional<uint32_t> count_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '%') {
        if (text.size() == 1 || text.size() > 33) return std::nullopt;
        uint32_t value = 0;
        for (const char c : text.substr(1)) {
            if (c != '0' && c != '1') return std::nullopt;
            value = value << 1 | static_cast<uint32_t>(c - '0');
        }
        return value;
    }
    if (text[0] != '$' && (text[0] < '0' || text[0] > '9')) return std::nullopt;
    if (text.back() == 'h' || text.back() == 'H') return std::nullopt;
    return parse_number(text);
}

std::optional<std::string> parse_part(std::string_view text, length_part& part, bool value) {
    size_t letters = 0;
    while (letters < text.size() && LETTERS.find(text[letters]) != std::string_view::npos) {
        ++letters;
    }
    part.letters = std::string(text.substr(0, letters));
    const std::string_view rest = text.substr(letters);
    if (rest.empty()) return std::nullopt;
    // An S sublength's value may be a character: 8:c"!".
    if (value && rest.size() == 3 && rest.front() == '"' && rest.back() == '"') return std::nullopt;
    part.count = count_of(rest);
    if (!part.count) return "bad length";
    if (!value && (*part.count == 0 || *part.count > ADDRESS_SPACE)) return "length out of range";
    return std::nullopt;
}

std::optional<std::string> parse_group(std::string_view text, length_group& group) {
    const size_t star = text.rfind('*');
    if (star != std::string_view::npos) {
        const std::optional<uint32_t> repeat = count_of(text.substr(star + 1));
        if (!repeat || *repeat == 0 || *repeat > ADDRESS_SPACE) return "bad repeat count";
        group.repeat = *repeat;
        text = text.substr(0, star);
    }
    bool done = false;
    std::string_view piece;
    for (size_t i = 0; next_piece(text, done, ':', piece); ++i) {
        length_part part;
        if (const std::optional<std::string> bad = parse_part(piece, part, i > 0)) return bad;
        group.parts.push_back(std::move(part));
    }
    return std::nullopt;
}

number_base first_base(std::string_view letters, number_base otherwise) {
    for (const char c : letters) {
        if (const std::optional<number_base> base = base_of_letter(c)) return *base;
    }
    return otherwise;
}

// The part of a B, T or W statement: text where the letters or the kind
// say so, else numbers in their base.
statement_part part_of(const length_part& part, char kind, number_base fallback, uint32_t count) {
    statement_part made{count, fallback, kind == 'T'};
    const std::string& letters = part.letters;
    if (kind == 'B' && (letters.find('c') != std::string::npos || letters.find('T') != std::string::npos)) {
        made.text = true;
    } else if (kind == 'T' && !letters.empty() && letters.find('c') == std::string::npos &&
               letters.find('T') == std::string::npos) {
        made.text = false;
    }
    made.base = first_base(letters, fallback);
    if (made.text) made.base = number_base::standard;
    return made;
}

}  // namespace

std::optional<number_base> base_of_letter(char letter) {
    switch (letter) {
        case 'b':
            return number_base::binary;
        case 'c':
            return number_base::character;
        case 'd':
            return number_base::decimal;
        case 'h':
            return number_base::hex;
        case 'm':
            return number_base::negative;
        case 'n':
            return number_base::standard;
        default:
            return std::nullopt;
    }
}

std::optional<std::string> parse_sub_block_lengths(std::string_view field,
                                                    sub_block_lengths& lengths) {
    bool done = false;
    std::string_view piece;
    next_piece(field, done, ',', piece);
    length_part main;
    if (const std::optional<std::string> bad = parse_part(piece, main, false)) return bad;
    lengths.length = main.count;
    lengths.letters = std::move(main.letters);
    while (next_piece(field, done, ',', piece)) {
        length_group group;
        if (piece.empty()) return "empty sublength";
        if (const std::optional<std::string> bad = parse_group(piece, group)) return bad;
        lengths.groups.push_back(std::move(group));
    }
    return std::nullopt;
}

std::vector<data_statement> statements_of(const sub_block_lengths& lengths, char kind,
                                          uint32_t address, uint32_t length) {
    std::vector<data_statement> statements;
    if (kind == 'C' || length == 0) return statements;
    const number_base fallback = first_base(lengths.letters, number_base::standard);
    const statement_form form = kind == 'W'   ? statement_form::words
                                : kind == 'S' ? statement_form::fill
                                              : statement_form::bytes;
    const uint32_t end = address + length;
    // Without sublengths a base alone still needs statements to carry it.
    const std::vector<length_group>& groups = lengths.groups;
    if (groups.empty() && lengths.letters.empty()) return statements;
    if (groups.empty() && form == statement_form::bytes && kind == 'T') return statements;
    // Each sublength in turn, as often as it repeats; the last again for the rest.
    size_t next_group = 0;
    uint32_t repeated = 0;
    for (uint32_t at = address; at < end;) {
        data_statement statement{at, 0, form, {}};
        const length_group* group = groups.empty() ? nullptr : &groups[next_group];
        if (group && ++repeated >= group->repeat && next_group + 1 < groups.size()) {
            ++next_group;
            repeated = 0;
        }
        if (form == statement_form::fill) {
            statement.length = group && group->parts[0].count ? *group->parts[0].count : end - at;
            number_base value_base = fallback;
            if (group && group->parts.size() > 1) value_base = first_base(group->parts[1].letters, fallback);
            statement.length = std::min(statement.length, end - at);
            statement.parts.push_back({statement.length, value_base, false});
        } else if (!group) {
            const uint32_t size = form == statement_form::words ? BYTES_PER_WORD : DEFAULT_BYTES_PER_STATEMENT;
            statement.length = std::min(size, end - at);
            statement.parts.push_back({statement.length, fallback, false});
        } else {
            for (const length_part& part : group->parts) {
                const uint32_t left = end - at - statement.length;
                if (left == 0) break;
                const uint32_t count = part.count ? std::min(*part.count, left) : left;
                statement.parts.push_back(part_of(part, kind, fallback, count));
                statement.length += count;
            }
        }
        if (form == statement_form::words && statement.length % BYTES_PER_WORD != 0) {
            statement.form = statement_form::bytes;
        }
        at += statement.length;
        statements.push_back(std::move(statement));
    }
    return statements;
}

}  // namespace dir80_host
