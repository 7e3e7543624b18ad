// SPDX-License-Identifier: MIT
#include "output/html/operand_links.h"

#include <array>
#include <optional>

#include "common/address_wrap.h"

namespace dir80_host {

namespace {

// An operand, or a place inside one, begins after one of these.
bool opens_operand(char c) { return c == ' ' || c == ',' || c == '(' || c == '{' || c == '='; }

// A name the module writes ends before one of these, or at the end.
bool may_end_name(char c) {
    return c == '+' || c == ')' || c == ',' || c == '}' || c == ' ' || c == ';';
}

bool is_word_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Words the module writes as registers and conditions, never as places.
bool is_register_word(std::string_view word) {
    static constexpr std::array<std::string_view, 28> WORDS = {
        "a",  "b",  "c",  "d", "e",  "h",  "l",  "i", "r", "af",  "bc",  "de",  "hl",  "sp",
        "ix", "iy", "nz", "z", "nc", "po", "pe", "p", "m", "ixh", "ixl", "iyh", "iyl", "af'"};
    for (const std::string_view w : WORDS) {
        if (w == word) return true;
    }
    return false;
}

// "0x" and exactly four hexadecimal digits at pos, not followed by a word
// character: its value and its end.
std::optional<std::pair<uint16_t, size_t>> number_at(std::string_view text, size_t pos) {
    if (pos + 6 > text.size() || text[pos] != '0' || text[pos + 1] != 'x') return std::nullopt;
    uint32_t value = 0;
    for (size_t i = pos + 2; i < pos + 6; ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (pos + 6 < text.size() && is_word_char(text[pos + 6])) return std::nullopt;
    return std::pair{static_cast<uint16_t>(value), pos + 6};
}

// The longest name in use that starts at pos and ends where a name can end.
std::optional<std::pair<uint16_t, size_t>> name_at(std::string_view text, size_t pos,
                                                   const name_addresses& names) {
    if (!names.may_start_with(text[pos])) return std::nullopt;
    const size_t limit = std::min(text.size(), pos + names.longest());
    for (size_t end = limit; end >= pos + names.shortest(); --end) {
        if (end < text.size() && !may_end_name(text[end])) continue;
        const std::string_view word = text.substr(pos, end - pos);
        const std::optional<uint16_t> found = names.find(word);
        if (found && !is_register_word(word)) return std::pair{*found, end};
    }
    return std::nullopt;
}

// "+0x" and hexadecimal digits at pos: the offset the module adds to a name.
size_t offset_at(std::string_view text, size_t pos, uint32_t& offset) {
    if (pos + 3 >= text.size() || text.compare(pos, 3, "+0x") != 0) return pos;
    size_t end = pos + 3;
    uint32_t value = 0;
    while (end < text.size() && end < pos + 11 && hex_value(text[end]) >= 0) {
        value = value * 16 + static_cast<uint32_t>(hex_value(text[end]));
        ++end;
    }
    if (end == pos + 3) return pos;
    offset = value;
    return end;
}

struct mnemonic_field {
    std::string_view mnemonic;
    size_t operands;  // where the operands begin
};

// The mnemonic after the byte column, if any, and where the operands begin.
mnemonic_field mnemonic_of(std::string_view text) {
    size_t pos = 0;
    const auto skip_word = [&] {
        while (pos < text.size() && text[pos] != ' ') ++pos;
    };
    const auto skip_blanks = [&] {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    };
    if (!text.empty() && text[0] == '@') {
        skip_word();
        skip_blanks();
    }
    const size_t start = pos;
    skip_word();
    const std::string_view mnemonic = text.substr(start, pos - start);
    skip_blanks();
    return {mnemonic, pos};
}

// A restart names its target in two digits: "rst     0x38".
std::optional<std::pair<uint16_t, size_t>> restart_target(std::string_view text, size_t pos) {
    if (pos + 4 > text.size() || text.compare(pos, 2, "0x") != 0) return std::nullopt;
    const int high = hex_value(text[pos + 2]);
    const int low = hex_value(text[pos + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    if (pos + 4 < text.size() && hex_value(text[pos + 4]) >= 0) return std::nullopt;
    return std::pair{static_cast<uint16_t>(high * 16 + low), pos + 4};
}

}  // namespace

name_addresses::name_addresses(std::initializer_list<std::pair<std::string_view, uint16_t>> names) {
    for (const auto& [name, address] : names) add(name, address);
}

void name_addresses::add(std::string_view name, uint16_t address) {
    if (name.empty()) return;
    addresses_.emplace(name, address);
    starts_[static_cast<unsigned char>(name[0])] = true;
    shortest_ = std::min(shortest_, name.size());
    longest_ = std::max(longest_, name.size());
}

std::optional<uint16_t> name_addresses::find(std::string_view word) const {
    const auto found = addresses_.find(word);
    if (found == addresses_.end()) return std::nullopt;
    return found->second;
}

void find_operand_links(std::string_view text, const name_addresses& names,
                        std::vector<text_link>& links) {
    links.clear();
    const mnemonic_field field = mnemonic_of(text);
    size_t pos = field.operands;
    if (field.mnemonic == "rst") {
        if (const auto target = restart_target(text, pos)) {
            links.push_back({pos, target->second, target->first});
            pos = target->second;
        }
    }
    bool at_start = pos == field.operands;
    while (pos < text.size()) {
        if (at_start) {
            if (const auto name = name_at(text, pos, names)) {
                uint32_t offset = 0;
                const size_t end = offset_at(text, name->second, offset);
                links.push_back({pos, end, dir80_common::wrap16(name->first + offset)});
                pos = end;
                at_start = false;
                continue;
            }
            // A number with a note ("0x4038{greeting}") links by the note.
            const auto number = number_at(text, pos);
            if (number && (number->second == text.size() || text[number->second] != '{')) {
                links.push_back({pos, number->second, number->first});
                pos = number->second;
                at_start = false;
                continue;
            }
        }
        at_start = opens_operand(text[pos]);
        ++pos;
    }
}

void find_number_links(std::string_view text, std::vector<text_link>& links) {
    links.clear();
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (pos > 0 && is_word_char(text[pos - 1])) continue;
        if (const auto number = number_at(text, pos)) {
            links.push_back({pos, number->second, number->first});
            pos = number->second - 1;
        }
    }
}

}  // namespace dir80_host
