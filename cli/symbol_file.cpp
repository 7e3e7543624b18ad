/*
 * Reads label files line by line into a symbol table. Each line is parsed on its own into one of
 * three results: nothing, a definition or an error message. The parser knows neither file nor line
 * number; the loading loop adds both when it throws. Lines are handled as views into the text, and
 * a name is copied only once its definition is accepted.
 */
#include "symbol_file.h"

#include "errors.h"
#include "numbers.h"

namespace dir80_host {

namespace {

// Counting "\r" as a blank lets trim remove it from lines that end in CR LF.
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

const char* const EXPECTED_FORMS = "expected NAME EQU VALUE, NAME: EQU VALUE or NAME = VALUE";

}  // namespace

symbol_line parse_symbol_line(std::string_view line) {
    // Without a semicolon find returns npos, and substr then keeps the whole line.
    line = trim(line.substr(0, line.find(';')));
    if (line.empty()) return no_definition{};

    size_t end = 0;
    if (!is_name_start(line[0]))
        return line_error{std::string("malformed symbol line: ") + EXPECTED_FORMS};
    while (end < line.size() && is_name_char(line[end])) ++end;
    const std::string_view name = line.substr(0, end);
    std::string_view rest = line.substr(end);
    // The colon is optional before either definition word, so "name: = 5" is accepted too.
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    rest = trim(rest);

    // The definition word: "=" or EQU in any case, followed by the value.
    std::string_view value;
    // "=" cannot be part of a name, so "a=5" needs no blanks. EQU needs one on both sides: "aEQU
    // 5" reads as the name aEQU followed by a bare 5, which is malformed.
    if (!rest.empty() && rest.front() == '=') {
        value = trim(rest.substr(1));
    } else if (rest.size() > 3 && equals_ignoring_case(rest.substr(0, 3), "equ") &&
               is_blank(rest[3])) {
        value = trim(rest.substr(3));
    } else {
        return line_error{std::string("malformed symbol line: ") + EXPECTED_FORMS};
    }
    if (value.empty()) return line_error{"malformed symbol line: no value after the name"};

    const std::optional<uint32_t> number = parse_number(value);
    if (!number) return line_error{"'" + std::string(value) + "' is not a number"};
    // Checked before the cast to 16 bits, which would turn 0x10000 into 0.
    if (*number > 0xffff) {
        return line_error{"value " + hex16(*number) + " of " + std::string(name) +
                          " lies outside the 64 KiB address space"};
    }
    if (name.size() > symbol_table::MAX_NAME_LENGTH) {
        return line_error{"the name is longer than " +
                          std::to_string(symbol_table::MAX_NAME_LENGTH) + " characters"};
    }
    return symbol_definition{std::string(name), static_cast<uint16_t>(*number)};
}

void load_symbols(std::string_view text, const std::string& file, symbol_table& table) {
    size_t line_number = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // A last line without a newline takes all that remains, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        const symbol_line parsed = parse_symbol_line(line);
        if (const auto* error = std::get_if<line_error>(&parsed)) {
            // Definitions from earlier lines are already in the table when this throws.
            throw input_error(file + ":" + std::to_string(line_number) + ": " + error->message);
        }
        if (const auto* definition = std::get_if<symbol_definition>(&parsed)) {
            table.add(definition->name, definition->address);
        }
    }
}

}  // namespace dir80_host
