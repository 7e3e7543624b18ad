// SPDX-License-Identifier: MIT
#include "symbols/sdcc_symbols.h"

#include <algorithm>
#include <map>

#include "image/numbers.h"
#include "quoted_text.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) ++at;
        const size_t first = at;
        while (at < text.size() && !is_blank(text[at])) ++at;
        if (at > first) words.push_back(text.substr(first, at - first));
    }
    return words;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        lines.push_back(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return lines;
}

// A number in the listing's radix, without prefix or suffix.
std::optional<uint32_t> number_in(std::string_view digits, unsigned radix) {
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = radix;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
    }
    if (value > 0xffffffffu) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The radix a listing's second line announces, if this is that line.
std::optional<unsigned> radix_line(std::string_view line) {
    if (starts_with(line, "Hexadecimal")) return 16;
    if (starts_with(line, "Decimal")) return 10;
    if (starts_with(line, "Octal")) return 8;
    return std::nullopt;
}

// s__CODE and l__CODE are the start and length the linker gives each area;
// .__.ABS. and the like are the assembler's own; sdcc's debug records
// (A$prog$64, G$main$0$0, C$prog.c$12$...) hold a "$".
bool made_by_the_tools(std::string_view name) {
    return starts_with(name, "s__") || starts_with(name, "l__") || starts_with(name, ".__.") ||
           name.find('$') != std::string_view::npos;
}

bool is_code_area(std::string_view area) {
    return starts_with(area, "_CODE") || starts_with(area, "_HEADER") || area == "_HOME" ||
           area == "_GSINIT" || area == "_GSFINAL";
}

symbol_line definition(std::string_view name, uint32_t value, bool function) {
    if (value > 0xffff) {
        return line_error{"value " + hex16(value) + " of " + quoted_user_text(name) +
                          " lies outside the 64 KiB address space"};
    }
    if (name.empty() || name.size() > symbol_table::MAX_NAME_LENGTH) {
        return line_error{"the name is empty or longer than " +
                          std::to_string(symbol_table::MAX_NAME_LENGTH) + " characters"};
    }
    // A name the other symbol files could not define would not read back.
    if (!is_symbol_name(name)) return line_error{quoted_user_text(name) + " is not a name"};
    return symbol_definition{std::string(name), static_cast<uint16_t>(value), function};
}

// A name as long as its narrow column may have been cut. A column holds a
// few characters: the quote is kept short, as the line is quoted too.
line_error maybe_cut(std::string_view name, size_t width, const char* whole) {
    constexpr size_t NAME_SHOWN = 32;
    return line_error{"the name " + quoted_user_text(name, NAME_SHOWN) + " fills its column of " +
                      std::to_string(width) + " characters and may be cut (" + whole + ")"};
}

// The linker's NoICE file: "DEF name value" and "LOAD file". The areas of
// code are known from the linker's s__ and l__ definitions, wherever they
// stand in the file.
std::vector<sdcc_entry> read_noi(const std::vector<std::string_view>& lines) {
    struct extent {
        uint32_t start = 0, length = 0;
        bool has_start = false;
    };
    std::map<std::string, extent> areas;
    for (const std::string_view line : lines) {
        const std::vector<std::string_view> words = words_of(line);
        if (words.size() != 3 || words[0] != "DEF") continue;
        const bool start = starts_with(words[1], "s__"), length = starts_with(words[1], "l__");
        const std::optional<uint32_t> value = parse_number(words[2]);
        if ((!start && !length) || !value) continue;
        extent& area = areas[std::string(words[1].substr(2))];
        (start ? area.start : area.length) = *value;
        area.has_start = area.has_start || start;
    }
    const auto in_code = [&](uint32_t address) {
        for (const auto& [name, area] : areas) {
            if (is_code_area(name) && area.has_start && address >= area.start &&
                address - area.start < area.length) {
                return true;
            }
        }
        return false;
    };

    std::vector<sdcc_entry> entries;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string_view> words = words_of(lines[i]);
        symbol_line parsed = no_definition{};
        if (words.empty() || words[0] == "LOAD") {
        } else if (words[0] != "DEF" || words.size() != 3) {
            parsed = line_error{"not a line of a NoICE file: expected DEF NAME VALUE or LOAD FILE"};
        } else if (const std::optional<uint32_t> value = parse_number(words[2]); !value) {
            parsed = line_error{quoted_user_text(words[2]) + " is not a number"};
        } else if (!made_by_the_tools(words[1])) {
            parsed = definition(words[1], *value, in_code(*value));
        }
        entries.push_back({i + 1, lines[i], std::move(parsed)});
    }
    return entries;
}

// The linker's map: page headers, then for each area a line with its name,
// address and size, and a table of the symbols placed in it ("VALUE NAME
// MODULE"; in narrow listings up to three "VALUE NAME" entries a line,
// split by "|"). The lists of files and libraries linked and of the base
// addresses given close it.
std::vector<sdcc_entry> read_map(const std::vector<std::string_view>& lines) {
    constexpr size_t NARROW_NAME = 9;
    std::vector<sdcc_entry> entries;
    unsigned radix = 16;
    std::string area;
    bool area_line_next = false, closing = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trim(lines[i]);
        const auto add = [&](symbol_line parsed) { entries.push_back({i + 1, lines[i], std::move(parsed)}); };
        if (starts_with(line, "ASxxxx Linker")) {
            closing = false;
            continue;
        }
        if (line.empty() || closing || starts_with(line, "--") || starts_with(line, "Value")) {
            continue;
        }
        if (const std::optional<unsigned> announced = radix_line(line)) {
            radix = *announced;
            continue;
        }
        if (starts_with(line, "Area")) {
            area_line_next = true;
            continue;
        }
        if (starts_with(line, "Files Linked") || starts_with(line, "Libraries Linked") ||
            starts_with(line, "User Base Address") || starts_with(line, "User Global")) {
            closing = true;
            continue;
        }
        if (area_line_next) {
            area_line_next = false;
            const std::vector<std::string_view> words = words_of(line);
            // The absolute area is listed as ".  .ABS.".
            const size_t name = !words.empty() && words[0] == "." ? 1 : 0;
            if (words.size() > name + 2 && number_in(words[name + 1], radix)) {
                area = std::string(words[name]);
                continue;
            }
            add(line_error{"not an area line of the linker's map: expected NAME ADDRESS SIZE"});
            continue;
        }
        const bool narrow = line.find('|') != std::string_view::npos;
        std::string_view rest = line;
        while (!rest.empty()) {
            const size_t bar = rest.find('|');
            const std::vector<std::string_view> words = words_of(rest.substr(0, bar));
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            if (words.empty()) continue;
            const std::optional<uint32_t> value = number_in(words[0], radix);
            if (!value || words.size() < 2 || words.size() > 3 || (narrow && words.size() != 2)) {
                add(line_error{"not a symbol line of the linker's map: expected VALUE NAME [MODULE]"});
                continue;
            }
            if (made_by_the_tools(words[1])) continue;
            if (narrow && words[1].size() >= NARROW_NAME) {
                add(maybe_cut(words[1], NARROW_NAME, "link with -w for whole names"));
                continue;
            }
            add(definition(words[1], *value, is_code_area(area)));
        }
    }
    return entries;
}

// One entry of the assembler's symbol table: "[AREA] NAME [=] VALUE
// [FLAGS]", its area's number in the first four columns; an external's
// value is "******". R marks a value that counts from the area, G a global.
struct sym_entry {
    std::optional<uint32_t> area;
    std::string_view name;
    std::string_view value;
    std::string_view flags;
};

std::optional<sym_entry> sym_entry_of(std::string_view text, unsigned radix) {
    sym_entry entry;
    const std::string_view head = text.substr(0, 4);
    if (!trim(head).empty()) {
        entry.area = number_in(trim(head), 16);
        if (!entry.area || head.size() < 4 || !is_blank(head.back())) return std::nullopt;
        text.remove_prefix(4);
    }
    text = trim(text);
    const size_t end = text.find_first_of(" \t=");
    entry.name = text.substr(0, end);
    text = trim(end == std::string_view::npos ? std::string_view() : text.substr(end));
    if (!text.empty() && text.front() == '=') text = trim(text.substr(1));
    const std::vector<std::string_view> words = words_of(text);
    if (entry.name.empty() || words.empty() || words.size() > 2) return std::nullopt;
    entry.value = words[0];
    if (words.size() == 2) entry.flags = words[1];
    if (entry.value != "******" && !number_in(entry.value, radix)) return std::nullopt;
    return entry;
}

// The assembler's .sym: page headers, the symbol table (in narrow listings
// up to three entries a line, split by "|", their names cut to 8
// characters) and the table of areas, which names the areas by number.
std::vector<sdcc_entry> read_sym(const std::vector<std::string_view>& lines) {
    constexpr size_t NARROW_NAME = 8;
    enum class part { none, symbols, areas };
    std::vector<sdcc_entry> entries;
    std::map<uint32_t, std::string> areas;
    std::vector<std::pair<size_t, uint32_t>> relative_areas;  // entry, area number
    unsigned radix = 16;
    part in = part::none;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trim(lines[i]);
        const auto add = [&](symbol_line parsed) { entries.push_back({i + 1, lines[i], std::move(parsed)}); };
        if (line.empty() || starts_with(line, "ASxxxx Assembler")) continue;
        if (const std::optional<unsigned> announced = radix_line(line)) {
            radix = *announced;
            continue;
        }
        if (line == "Symbol Table") {
            in = part::symbols;
            continue;
        }
        if (line == "Area Table") {
            in = part::areas;
            continue;
        }
        if (in == part::areas) {
            const std::vector<std::string_view> words = words_of(line);
            const std::optional<uint32_t> number =
                words.empty() ? std::nullopt : number_in(words[0], 16);
            if (number && words.size() >= 2) {
                areas[*number] = std::string(words[1]);
            } else {
                add(line_error{"not a line of the area table: expected NUMBER NAME size ..."});
            }
            continue;
        }
        if (in == part::none) {
            add(line_error{"not a line of the assembler's symbol table"});
            continue;
        }
        const std::string_view raw = lines[i];
        const bool narrow = raw.find('|') != std::string_view::npos;
        std::string_view rest = raw;
        while (!rest.empty()) {
            const size_t bar = rest.find('|');
            const std::string_view text = rest.substr(0, bar);
            // Each entry after a "|" starts one blank further on.
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            if (trim(text).empty()) continue;
            const std::optional<sym_entry> entry = sym_entry_of(text, radix);
            if (!entry) {
                add(line_error{"an sdas symbol table entry is [AREA] NAME [=] VALUE [FLAGS]"});
                continue;
            }
            if (entry->value == "******" || made_by_the_tools(entry->name)) continue;
            if (narrow && entry->name.size() >= NARROW_NAME) {
                add(maybe_cut(entry->name, NARROW_NAME, "assemble with -w for whole names"));
                continue;
            }
            if (!is_symbol_name(entry->name)) {
                add(line_error{quoted_user_text(entry->name) + " is not a name"});
                continue;
            }
            const uint32_t value = *number_in(entry->value, radix);
            const bool global = entry->flags.find('G') != std::string_view::npos;
            if (entry->flags.find('R') != std::string_view::npos && entry->area) {
                relative_areas.emplace_back(entries.size(), *entry->area);
                add(relative_definition{std::string(entry->name), {}, value, global});
                continue;
            }
            add(definition(entry->name, value, false));
            if (entry->area) relative_areas.emplace_back(entries.size() - 1, *entry->area);
        }
    }
    // The table of areas comes after the symbols that refer to it.
    for (const auto& [index, number] : relative_areas) {
        const auto found = areas.find(number);
        const std::string area = found == areas.end() ? "area " + std::to_string(number)
                                                      : found->second;
        symbol_line& parsed = entries[index].parsed;
        if (auto* relative = std::get_if<relative_definition>(&parsed)) {
            relative->area = area;
            relative->function = relative->function && is_code_area(area);
        } else if (auto* absolute = std::get_if<symbol_definition>(&parsed)) {
            absolute->function = is_code_area(area);
        }
    }
    return entries;
}

}  // namespace

std::optional<std::vector<sdcc_entry>> read_sdcc_symbols(std::string_view text) {
    // Told by the first line that is not blank, so that another kind of
    // file is not cut into lines here.
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        const std::string_view first = trim(rest.substr(0, newline));
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (first.empty()) continue;
        if (starts_with(first, "DEF ") || starts_with(first, "LOAD ")) return read_noi(lines_of(text));
        if (starts_with(first, "ASxxxx Linker")) return read_map(lines_of(text));
        if (starts_with(first, "ASxxxx Assembler")) return read_sym(lines_of(text));
        return std::nullopt;
    }
    return std::nullopt;
}

placed_symbols place_relative_symbols(
    const std::vector<relative_symbol>& symbols,
    const std::function<std::optional<uint16_t>(const std::string&)>& address_of) {
    // Each file's part of each area starts where one of its globals says.
    std::map<std::pair<std::string, std::string>, uint32_t> starts;
    for (const relative_symbol& s : symbols) {
        const auto key = std::make_pair(s.file, s.symbol.area);
        if (starts.count(key) != 0) continue;
        if (const std::optional<uint16_t> address = address_of(s.symbol.name)) {
            starts[key] = (*address - s.symbol.offset) & 0xffffu;
        }
    }
    placed_symbols placed;
    // file: count, the areas in turn
    std::map<std::string, std::pair<size_t, std::vector<std::string>>> unplaced;
    for (const relative_symbol& s : symbols) {
        const auto start = starts.find({s.file, s.symbol.area});
        if (start == starts.end()) {
            auto& [count, areas] = unplaced[s.file];
            ++count;
            if (std::find(areas.begin(), areas.end(), s.symbol.area) == areas.end()) {
                areas.push_back(s.symbol.area);
            }
            continue;
        }
        const uint32_t address = start->second + s.symbol.offset;
        if (address > 0xffff) continue;
        placed.definitions.push_back(
            {symbol_definition{s.symbol.name, static_cast<uint16_t>(address), s.symbol.function},
             s.where});
    }
    for (const auto& [file, missing] : unplaced) {
        // The first few areas, as the file names them unless that name is
        // long or holds control characters.
        constexpr size_t AREAS_SHOWN = 3, AREA_NAME_SHOWN = 16;
        const std::vector<std::string>& areas = missing.second;
        std::string named;
        for (size_t i = 0; i < areas.size() && i < AREAS_SHOWN; ++i) {
            const std::string& area = areas[i];
            named += i == 0 ? "" : ", ";
            named += has_control_character(area) || area.size() > AREA_NAME_SHOWN
                         ? quoted_user_text(area, AREA_NAME_SHOWN)
                         : area;
        }
        if (areas.size() > AREAS_SHOWN) named += " and " + std::to_string(areas.size() - AREAS_SHOWN) + " more";
        placed.warnings.push_back(
            file + ": " + std::to_string(missing.first) +
            (missing.first == 1 ? " symbol counts" : " symbols count") +
            " from the start of an area that no symbol file read along places (" + named +
            "); read the link's .map or .noi with it to name them");
    }
    return placed;
}

}  // namespace dir80_host
