// SPDX-License-Identifier: MIT
#include "symbols/symbol_file.h"

#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"
#include "warnings.h"

namespace dir80_host {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '$' ||
           c == '?' || c == '@';
}

bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const char* const EXPECTED_FORMS =
    "expected NAME EQU VALUE, NAME: EQU VALUE, NAME = VALUE, ADDRESS NAME or NAME ADDRESS";

// A value as the assemblers write it, with sjasm's and openMSX's "#4000" too.
std::optional<uint32_t> parse_value(std::string_view text) {
    if (!text.empty() && text.front() == '#')
        return parse_number("$" + std::string(text.substr(1)));
    return parse_number(text);
}

// The address of a plain pair: hexadecimal, as memory dumps and emulators'
// label lists write it, with or without a prefix or suffix.
std::optional<uint32_t> parse_pair_address(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool marked = text.front() == '#' || text.front() == '$' || text.back() == 'h' ||
                        text.back() == 'H' || text.substr(0, 2) == "0x" ||
                        text.substr(0, 2) == "0X";
    return marked ? parse_value(text) : parse_number("$" + std::string(text));
}

bool is_name(std::string_view text) {
    if (text.empty() || !is_name_start(text[0])) return false;
    for (const char c : text) {
        if (!is_name_char(c)) return false;
    }
    return true;
}

symbol_line checked_definition(std::string_view name, uint32_t value) {
    if (value > 0xffff) {
        return line_error{"value " + hex16(value) + " of " + quoted_user_text(name) +
                          " lies outside the 64 KiB address space"};
    }
    if (name.size() > symbol_table::MAX_NAME_LENGTH) {
        return line_error{"the name is longer than " +
                          std::to_string(symbol_table::MAX_NAME_LENGTH) + " characters"};
    }
    return symbol_definition{std::string(name), static_cast<uint16_t>(value)};
}

// "4000 start" or "start 4000": two words, one a name and one an address;
// where either could be either, the first is the address.
std::optional<symbol_line> parse_plain_pair(std::string_view line) {
    const size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) return std::nullopt;
    const std::string_view first = line.substr(0, gap);
    const std::string_view second = trim(line.substr(gap));
    if (second.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    // "name EQU" lacks its value; it names nothing called EQU.
    if (equals_ignoring_case(first, "equ") || equals_ignoring_case(second, "equ")) {
        return std::nullopt;
    }
    if (is_name(second)) {
        if (const auto address = parse_pair_address(first))
            return checked_definition(second, *address);
    }
    if (is_name(first)) {
        if (const auto address = parse_pair_address(second))
            return checked_definition(first, *address);
    }
    return std::nullopt;
}

}  // namespace

symbol_line parse_symbol_line(std::string_view line) {
    line = trim(line.substr(0, line.find(';')));
    if (line.empty()) return no_definition{};

    if (const std::optional<symbol_line> pair = parse_plain_pair(line)) return *pair;
    size_t end = 0;
    if (!is_name_start(line[0]))
        return line_error{std::string("malformed symbol line: ") + EXPECTED_FORMS};
    while (end < line.size() && is_name_char(line[end])) ++end;
    const std::string_view name = line.substr(0, end);
    std::string_view rest = line.substr(end);
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    rest = trim(rest);

    // The definition word: "=" or EQU in any case, followed by the value.
    std::string_view value;
    if (!rest.empty() && rest.front() == '=') {
        value = trim(rest.substr(1));
    } else if (rest.size() > 3 && equals_ignoring_case(rest.substr(0, 3), "equ") &&
               is_blank(rest[3])) {
        value = trim(rest.substr(3));
    } else {
        return line_error{std::string("malformed symbol line: ") + EXPECTED_FORMS};
    }
    if (value.empty()) return line_error{"malformed symbol line: no value after the name"};

    const std::optional<uint32_t> number = parse_value(value);
    if (!number) return line_error{quoted_user_text(value) + " is not a number"};
    return checked_definition(name, *number);
}

void symbol_file_reader::read(std::string_view text, const std::string& file) {
    // Some editors begin a UTF-8 file with a byte order mark, as they do a
    // control file.
    constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    size_t line_number = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        const symbol_line parsed = parse_symbol_line(line);
        const std::string where = file + ":" + std::to_string(line_number);
        if (const auto* error = std::get_if<line_error>(&parsed)) {
            throw input_error(where + ": " + error->message);
        }
        const auto* definition = std::get_if<symbol_definition>(&parsed);
        if (!definition) continue;
        const auto [first, added] =
            defined_.try_emplace(definition->name, first_definition{definition->address, where});
        if (added) {
            table_.add(definition->name, definition->address);
        } else if (first->second.address != definition->address) {
            warn(where + ": " + quoted_user_text(definition->name) + " is defined again as " +
                 hex16(definition->address) + "; its first definition, " +
                 hex16(first->second.address) + " at " + first->second.where + ", stands");
        }
    }
}

void load_symbols(std::string_view text, const std::string& file, symbol_table& table) {
    symbol_file_reader(table).read(text, file);
}

}  // namespace dir80_host
