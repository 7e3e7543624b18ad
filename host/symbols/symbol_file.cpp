// SPDX-License-Identifier: MIT
#include "symbols/symbol_file.h"

#include <algorithm>
#include <array>
#include <functional>

#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "quoted_text.h"
#include "warnings.h"

namespace dir80_host {

namespace {

// What each character can be, looked up once rather than compared in turn:
// a file of tens of thousands of names is read character by character.
enum char_class : uint8_t { BLANK = 1, NAME_START = 2, NAME_REST = 4, GAP = 8 };

constexpr std::array<uint8_t, 256> CHAR_CLASSES = [] {
    std::array<uint8_t, 256> classes{};
    for (const char c : {' ', '\t'}) classes[static_cast<uint8_t>(c)] = BLANK | GAP;
    classes[static_cast<uint8_t>('\r')] = BLANK;
    for (size_t c = 0; c < classes.size(); ++c) {
        const auto character = static_cast<char>(c);
        if (is_symbol_name_start(character)) {
            classes[c] |= NAME_START;
        } else if (is_symbol_name_char(character)) {
            classes[c] |= NAME_REST;
        }
    }
    return classes;
}();

bool is_a(char c, uint8_t classes) {
    return (CHAR_CLASSES[static_cast<uint8_t>(c)] & classes) != 0;
}

bool is_blank(char c) { return is_a(c, BLANK); }

// As is_symbol_name_start and is_symbol_name_char, by the table.
bool is_name_start(char c) { return is_a(c, NAME_START); }

bool is_name_char(char c) { return is_a(c, NAME_START | NAME_REST); }

// The first blank or tab, as find_first_of(" \t") finds it but in one pass:
// the library's form asks memchr once per character.
size_t find_gap(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_a(text[i], GAP)) return i;
    }
    return std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether word is EQU in any case. Setting bit 5 lowers a capital letter and
// leaves a small one; no other character becomes one of these.
bool is_equ(std::string_view word) {
    return word.size() == 3 && (word[0] | 0x20) == 'e' && (word[1] | 0x20) == 'q' &&
           (word[2] | 0x20) == 'u';
}

const char* const EXPECTED_FORMS =
    "expected NAME EQU VALUE, NAME: EQU VALUE, NAME = VALUE, ADDRESS NAME or NAME ADDRESS";

// A value as the assemblers write it, with sjasm's and openMSX's "#4000" too.
std::optional<uint32_t> parse_value(std::string_view text) {
    if (!text.empty() && text.front() == '#') return parse_hex_digits(text.substr(1));
    return parse_number(text);
}

// The address of a plain pair: hexadecimal, as memory dumps and emulators'
// label lists write it, with or without a prefix or suffix.
std::optional<uint32_t> parse_pair_address(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool marked = text.front() == '#' || text.front() == '$' || text.back() == 'h' ||
                        text.back() == 'H' || text.substr(0, 2) == "0x" ||
                        text.substr(0, 2) == "0X";
    return marked ? parse_value(text) : parse_hex_digits(text);
}

// What a line says, read without making any text: a definition's name is
// a view into the line, and the message of a line that is wrong is made
// only when it is wanted (message_of).
enum class verdict : uint8_t {
    nothing,
    definition,
    malformed,
    no_value,
    not_a_number,
    outside,
    name_too_long
};

struct line_reading {
    verdict said = verdict::nothing;
    std::string_view name;
    std::string_view value_text;  // the text that is not a number
    uint32_t value = 0;
    bank_id bank = NO_BANK;  // "03:8123 name"
};

std::string message_of(const line_reading& reading) {
    switch (reading.said) {
        case verdict::malformed:
            return std::string("malformed symbol line: ") + EXPECTED_FORMS;
        case verdict::no_value:
            return "malformed symbol line: no value after the name";
        case verdict::not_a_number:
            return quoted_user_text(reading.value_text) + " is not a number";
        case verdict::outside:
            return "value " + hex16(reading.value) + " of " + quoted_user_text(reading.name) +
                   " lies outside the 64 KiB address space";
        case verdict::name_too_long:
            return "the name is longer than " + std::to_string(symbol_table::MAX_NAME_LENGTH) +
                   " characters";
        case verdict::nothing:
        case verdict::definition:
            break;
    }
    return {};
}

line_reading wrong(verdict said) { return {said, {}, {}, 0}; }

line_reading checked_definition(std::string_view name, uint32_t value) {
    if (value > 0xffff) return {verdict::outside, name, {}, value};
    if (name.size() > symbol_table::MAX_NAME_LENGTH)
        return {verdict::name_too_long, name, {}, value};
    return {verdict::definition, name, {}, value};
}

// "4000 start" or "start 4000": two words, one a name and one an address;
// where either could be either, the first is the address.
std::optional<line_reading> read_plain_pair(std::string_view line) {
    const size_t gap = find_gap(line);
    if (gap == std::string_view::npos) return std::nullopt;
    const std::string_view first = line.substr(0, gap);
    const std::string_view second = trim(line.substr(gap));
    if (find_gap(second) != std::string_view::npos) return std::nullopt;
    // "name EQU" lacks its value; it names nothing called EQU.
    if (is_equ(first) || is_equ(second)) {
        return std::nullopt;
    }
    if (is_symbol_name(second)) {
        if (const auto address = parse_pair_address(first))
            return checked_definition(second, *address);
        // "03:8123 name": bank and address, both hexadecimal.
        const std::optional<bank_split> split = split_bank_prefix(first);
        if (split && split->bank != NO_BANK) {
            if (const auto address = parse_pair_address(split->rest)) {
                line_reading reading = checked_definition(second, *address);
                reading.bank = split->bank;
                return reading;
            }
        }
    }
    if (is_symbol_name(first)) {
        if (const auto address = parse_pair_address(second))
            return checked_definition(first, *address);
    }
    return std::nullopt;
}

// The form most files hold, "NAME EQU VALUE" or "NAME: EQU VALUE" without a
// comment, read in one pass; null for any other line, which the general
// reading below takes. Where it answers, the answer is the general one:
// three words are no plain pair, and the value is read as there.
std::optional<line_reading> read_equ_line(std::string_view line) {
    const size_t size = line.size();
    if (size == 0 || !is_name_start(line[0])) return std::nullopt;
    size_t at = 1;
    while (at < size && is_name_char(line[at])) ++at;
    const std::string_view name = line.substr(0, at);
    if (at < size && line[at] == ':') ++at;
    if (at == size || !is_a(line[at], GAP)) return std::nullopt;
    while (at < size && is_blank(line[at])) ++at;
    if (size - at < 4 || !is_equ(line.substr(at, 3)) || !is_a(line[at + 3], GAP)) {
        return std::nullopt;
    }
    at += 4;
    while (at < size && is_blank(line[at])) ++at;
    const size_t value_start = at;
    while (at < size && !is_blank(line[at]) && line[at] != ';') ++at;
    const std::string_view value = line.substr(value_start, at - value_start);
    while (at < size && is_blank(line[at])) ++at;
    if (value.empty() || at != size) return std::nullopt;
    const std::optional<uint32_t> number = parse_value(value);
    if (!number) return std::nullopt;
    return checked_definition(name, *number);
}

line_reading read_symbol_line(std::string_view line) {
    if (const std::optional<line_reading> equ = read_equ_line(line)) return *equ;
    line = trim(line.substr(0, line.find(';')));
    if (line.empty()) return {};

    if (const std::optional<line_reading> pair = read_plain_pair(line)) return *pair;
    size_t end = 0;
    if (!is_name_start(line[0])) return wrong(verdict::malformed);
    while (end < line.size() && is_name_char(line[end])) ++end;
    const std::string_view name = line.substr(0, end);
    std::string_view rest = line.substr(end);
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    rest = trim(rest);

    // The definition word: "=" or EQU in any case, followed by the value.
    std::string_view value;
    if (!rest.empty() && rest.front() == '=') {
        value = trim(rest.substr(1));
    } else if (rest.size() > 3 && is_equ(rest.substr(0, 3)) && is_blank(rest[3])) {
        value = trim(rest.substr(3));
    } else {
        return wrong(verdict::malformed);
    }
    if (value.empty()) return wrong(verdict::no_value);

    const std::optional<uint32_t> number = parse_value(value);
    if (!number) return {verdict::not_a_number, name, value, 0};
    return checked_definition(name, *number);
}

// Counts a line that cannot be read; true for the first, whose text the
// warning quotes. A line of several entries counts once.
template <typename skipped_lines>
bool count_skipped(skipped_lines& skipped, std::string_view line, size_t line_number) {
    if (skipped.last_line == line_number) return false;
    skipped.last_line = line_number;
    if (skipped.count++ != 0) return false;
    skipped.first_line = line_number;
    skipped.first_text = std::string(trim(line));
    return true;
}

}  // namespace

symbol_line parse_symbol_line(std::string_view line) {
    const line_reading reading = read_symbol_line(line);
    switch (reading.said) {
        case verdict::nothing:
            return no_definition{};
        case verdict::definition:
            return symbol_definition{std::string(reading.name),
                                     static_cast<uint16_t>(reading.value), false, reading.bank};
        default:
            return line_error{message_of(reading)};
    }
}

// Line 0: the entry of files_ is a whole place already.
std::string symbol_file_reader::place(uint32_t file, size_t line) const {
    if (line == 0) return files_[file];
    return files_[file] + ":" + std::to_string(line);
}

const symbol_file_reader::first_definition* symbol_file_reader::find(std::string_view name,
                                                                     size_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    const auto short_hash = static_cast<uint32_t>(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const slot& s = slots_[at];
        if (s.definition == 0) return nullptr;
        if (s.hash != short_hash) continue;
        const first_definition& d = defined_[s.definition - 1];
        if (std::string_view(names_).substr(d.name_start, d.name_length) == name) return &d;
    }
}

void symbol_file_reader::make_room(size_t count) {
    // At most half the slots in use, so that a search ends soon.
    const size_t wanted = 2 * (defined_.size() + count);
    if (wanted <= slots_.size()) return;
    size_t size = 64;
    while (size < wanted) size *= 2;
    std::vector<slot> old(size, slot{0, 0});
    old.swap(slots_);
    const size_t mask = size - 1;
    for (const slot& s : old) {
        if (s.definition == 0) continue;
        size_t at = s.hash & mask;
        while (slots_[at].definition != 0) at = (at + 1) & mask;
        slots_[at] = s;
    }
    defined_.reserve(defined_.size() + count);
}

void symbol_file_reader::remember(first_definition definition, size_t hash) {
    make_room(1);
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].definition != 0) at = (at + 1) & mask;
    defined_.push_back(definition);
    slots_[at] = {static_cast<uint32_t>(defined_.size()), static_cast<uint32_t>(hash)};
}

void symbol_file_reader::read(std::string_view text, const std::string& file) {
    const auto file_index = static_cast<uint32_t>(files_.size());
    files_.push_back(file);
    skipped_lines skipped;
    size_t defined = 0;
    // Some editors begin a UTF-8 file with a byte order mark, as they do a
    // control file.
    constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    if (const std::optional<std::vector<sdcc_entry>> entries = read_sdcc_symbols(text)) {
        for (const sdcc_entry& entry : *entries) {
            take(entry.parsed, entry.text, file_index, entry.line, skipped, defined);
        }
    } else {
        // Room for a definition on every line, so that neither the table nor
        // the names seen grow step by step. The lines are counted by find,
        // which asks memchr, where std::count goes byte by byte.
        size_t lines = 1;
        for (size_t at = text.find('\n'); at != std::string_view::npos;
             at = text.find('\n', at + 1)) {
            ++lines;
        }
        table_.reserve(lines, text.size());
        make_room(lines);
        names_.reserve(names_.size() + text.size());
        // Lines are read a batch at a time, and the index slots of a batch's
        // names fetched ahead before the names are defined in turn: one at a
        // time, each search waited for memory.
        struct read_line {
            line_reading reading;
            std::string_view text;
            size_t number;
            size_t hash;
        };
        constexpr size_t BATCH = 32;
        std::array<read_line, BATCH> batch;
        size_t line_number = 0;
        while (!text.empty()) {
            size_t count = 0;
            while (count < BATCH && !text.empty()) {
                const size_t newline = text.find('\n');
                read_line& read = batch[count++];
                read.text = text.substr(0, newline);
                text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
                read.number = ++line_number;
                read.reading = read_symbol_line(read.text);
                if (read.reading.said == verdict::definition) {
                    read.hash = std::hash<std::string_view>()(read.reading.name);
                    fetch_slot_ahead(read.hash);
                }
            }
            for (size_t i = 0; i < count; ++i) {
                const read_line& read = batch[i];
                const line_reading& reading = read.reading;
                if (reading.said == verdict::definition) {
                    ++defined;
                    define(reading.name, read.hash, static_cast<uint16_t>(reading.value), false,
                           reading.bank, file_index, read.number);
                } else if (reading.said != verdict::nothing &&
                           count_skipped(skipped, read.text, read.number)) {
                    skipped.first_message = message_of(reading);
                }
            }
        }
    }
    if (skipped.count == 0) return;
    const std::string first_where = place(file_index, skipped.first_line);
    if (defined == 0) throw input_error(first_where + ": " + skipped.first_message);
    // The line is quoted short, and shorter where its reason is long (a
    // reason may quote the line's text itself), so that the message stays
    // within a line or two of a terminal.
    constexpr size_t LONG_REASON = 110;
    const size_t shown = skipped.first_message.size() > LONG_REASON ? 32 : 64;
    const std::string line = quoted_user_text(skipped.first_text, shown);
    if (skipped.count == 1) {
        warn(first_where + ": skipped " + line + ": " + skipped.first_message);
    } else {
        warn(file + ": skipped " + std::to_string(skipped.count) +
             " lines that dir80 cannot read; the first, line " +
             std::to_string(skipped.first_line) + ", " + line + ": " + skipped.first_message);
    }
}

void symbol_file_reader::take(const symbol_line& parsed, std::string_view line, uint32_t file,
                              size_t line_number, skipped_lines& skipped, size_t& defined) {
    if (const auto* error = std::get_if<line_error>(&parsed)) {
        if (count_skipped(skipped, line, line_number)) skipped.first_message = error->message;
    } else if (const auto* relative = std::get_if<relative_definition>(&parsed)) {
        pending_.push_back({*relative, files_[file], place(file, line_number)});
        ++defined;
    } else if (const auto* definition = std::get_if<symbol_definition>(&parsed)) {
        ++defined;
        define(definition->name, definition->address, definition->function, definition->bank, file,
               line_number);
    }
}

void symbol_file_reader::define(std::string_view name, uint16_t address, bool function,
                                bank_id bank, uint32_t file, size_t line) {
    define(name, std::hash<std::string_view>()(name), address, function, bank, file, line);
}

void symbol_file_reader::fetch_slot_ahead(size_t hash) const {
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#else
    static_cast<void>(hash);
#endif
}

void symbol_file_reader::define(std::string_view name, size_t hash, uint16_t address, bool function,
                                bank_id bank, uint32_t file, size_t line) {
    const first_definition* first = find(name, hash);
    if (!first) {
        if (bank == NO_BANK) {
            table_.add(name, address);
            if (function) functions_.push_back(address);
        } else if (banked_) {
            banked_->push_back({bank, {std::string(name), address}});
        } else if (banked_left_out_++ == 0) {
            first_banked_left_out_ = place(file, line);
        }
        const auto name_start = static_cast<uint32_t>(names_.size());
        names_ += name;
        remember({name_start, static_cast<uint16_t>(name.size()), address, file,
                  static_cast<uint32_t>(line)},
                 hash);
    } else if (first->address != address) {
        warn(place(file, line) + ": " + quoted_user_text(name) + " is defined again as " +
             hex16(address) + "; its first definition, " + hex16(first->address) + " at " +
             place(first->file, first->line) + ", stands");
    }
}

void symbol_file_reader::finish() {
    const placed_symbols placed = place_relative_symbols(
        pending_, [this](const std::string& name) -> std::optional<uint16_t> {
            const first_definition* found = find(name, std::hash<std::string_view>()(name));
            if (!found) return std::nullopt;
            return found->address;
        });
    for (const auto& [definition, where] : placed.definitions) {
        // A placed definition carries its place as text.
        const auto file = static_cast<uint32_t>(files_.size());
        files_.push_back(where);
        define(definition.name, definition.address, definition.function, definition.bank, file, 0);
    }
    for (const std::string& warning : placed.warnings) warn(warning);
    pending_.clear();
    if (banked_left_out_ > 0) {
        warn(first_banked_left_out_ + ": " + std::to_string(banked_left_out_) +
             (banked_left_out_ == 1 ? " name carries a bank" : " names carry a bank") +
             ", and the image has no banks: left out");
        banked_left_out_ = 0;
    }
}

void load_symbols(std::string_view text, const std::string& file, symbol_table& table) {
    symbol_file_reader reader(table);
    reader.read(text, file);
    reader.finish();
}

}  // namespace dir80_host
