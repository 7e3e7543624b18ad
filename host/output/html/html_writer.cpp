// SPDX-License-Identifier: MIT
#include "output/html/html_writer.h"

#include <algorithm>
#include <tuple>

#include "common/address_wrap.h"
#include "common/byte_column.h"
#include "image/bank_address.h"
#include "output/address_loop.h"
#include "output/data_lines.h"
#include "output/data_statements.h"
#include "output/html/html_text.h"
#include "output/html/page_assets.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

using dir80_common::BYTE_COLUMN_BYTES;
using dir80_common::BYTE_COLUMN_WIDTH;
using dir80_common::wrap16;

// The listing goes into blocks of this many lines, which the browser lays
// out only once they come into view; the style gives every line the same
// height, so a block's height is known before it is laid out.
constexpr size_t LINES_PER_BLOCK = 200;
constexpr size_t LINE_HEIGHT_PX = 18;
// The index is cut into lists of this many entries, which the style sizes.
constexpr size_t ENTRIES_PER_LIST = 100;

// Where the module's comment on its own line begins.
constexpr std::string_view MODULE_COMMENT = " ; ";

const char* words_for(reference_kind kind) {
    switch (kind) {
        case reference_kind::call:
            return "called from";
        case reference_kind::jump:
            return "jumped to from";
        case reference_kind::load:
            return "loaded at";
        case reference_kind::access:
            return "used at";
        case reference_kind::listed:
            return "listed at";
        case reference_kind::pushed:
            return "pushed at";
        default:
            return "jumped to through a register from";
    }
}

// A view of a bank names its anchors "b03a8000"; the fixed part, "a8000".
void append_anchor(std::string& out, bank_id bank, char prefix, uint32_t address) {
    if (bank != NO_BANK) {
        out += 'b';
        append_hex2(out, static_cast<uint32_t>(bank));
    }
    out += prefix;
    append_hex4(out, address);
}

void append_anchor_id(std::string& out, bank_id bank, char prefix, uint32_t address) {
    out += " id=\"";
    append_anchor(out, bank, prefix, address);
    out += '"';
}

void append_address(std::string& out, bank_id bank, uint32_t address) {
    append_listing_address(out, bank, address);
    out += "  ";
}

// The listing's byte column for the count bytes at address.
void append_byte_column(std::string& out, const memory_image& image, uint32_t address,
                        size_t count) {
    const size_t start = out.size();
    out += '@';
    for (size_t i = 0; i < std::min(count, BYTE_COLUMN_BYTES); ++i) {
        const uint8_t byte = image.byte(wrap16(address + static_cast<uint32_t>(i)));
        append_hex2(out, byte);
    }
    out.append(BYTE_COLUMN_WIDTH - (out.size() - start), ' ');
}

}  // namespace

std::string anchor_href(bank_id bank, char kind, uint32_t address) {
    std::string href = "#";
    append_anchor(href, bank, kind, address);
    return href;
}

html_writer::html_writer(const memory_image& image, html_page_facts facts)
    : image_(image),
      facts_(std::move(facts)),
      kinds_(memory_image::SIZE, region_kind::not_loaded),
      line_start_of_(memory_image::SIZE, -1),
      labelled_(memory_image::SIZE, false),
      gap_starts_(memory_image::SIZE, false) {
    for (const symbol& s : facts_.names) names_.add(s.name, s.address);
    if (facts_.elsewhere) {
        for (const auto& [name, href] : *facts_.elsewhere) {
            elsewhere_names_.add(name, static_cast<uint16_t>(elsewhere_hrefs_.size()));
            elsewhere_hrefs_.push_back(href);
        }
    }
    size_t loaded = 0;
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (!image_.loaded(address)) continue;
        const bool code =
            facts_.map && (facts_.map->roles[address] == byte_role::instruction_start ||
                           facts_.map->roles[address] == byte_role::instruction_inside);
        kinds_[address] = code ? region_kind::code : region_kind::data;
        ++loaded;
    }
    // Room for the lines at once: at most one a byte, and about the text
    // that a listing of code holds.
    lines_.reserve(loaded + facts_.names.size() + 16);
    text_.reserve(loaded * 24);
}

void html_writer::region(uint32_t address) {
    if (address == 0 || image_.loaded(address - 1)) return;
    uint32_t first = address - 1;
    while (first > 0 && !image_.loaded(first - 1)) --first;
    // A bank's view shows its slot alone.
    if (first < facts_.span.first) return;
    add_line(line_kind::gap, first, address - first, {}, {});
    gap_starts_[first] = true;
}

void html_writer::label(const symbol& label) {
    const bool first = !labelled_[label.address];
    labelled_[label.address] = true;
    add_line(line_kind::label, label.address, first ? 1 : 0, label.name, {});
}

void html_writer::instruction(uint32_t address, const char* text, uint32_t length,
                              std::string_view note) {
    add_line(line_kind::instruction, address, length, text, note);
    cover(address, length);
    for (uint32_t i = 0; i < length; ++i) kinds_[wrap16(address + i)] = region_kind::code;
}

void html_writer::data(uint32_t address, uint32_t count, std::string_view note) {
    for_each_data_line(image_, address, count, [&](uint32_t at, const data_line& line) {
        append_data_line(at, static_cast<uint32_t>(line.length), line.text, note);
        note = {};
    });
}

void html_writer::statement(const data_statement& statement, uint32_t offset, uint32_t count,
                            std::string_view note, const std::vector<symbol>& labels) {
    const std::string items = statement_text(image_, statement, offset, count, labels);
    if (statement.form == statement_form::bytes) {
        append_data_line(statement.address + offset, count, items, note);
        return;
    }
    std::string& text = data_text_;
    text.clear();
    if (facts_.byte_column) append_byte_column(text, image_, statement.address + offset, count);
    text += items;
    add_line(line_kind::data, statement.address + offset, count, text, note);
    cover(statement.address + offset, count);
}

void html_writer::append_data_line(uint32_t at, uint32_t length, const std::string& items,
                                   std::string_view note) {
    std::string& text = data_text_;
    text.clear();
    if (facts_.byte_column) append_byte_column(text, image_, at, length);
    text += items;
    add_line(line_kind::data, at, length, text, note);
    cover(at, length);

    // Quoted items are text; every other item is one byte.
    size_t pos = items.find_first_not_of(' ', 2);
    uint32_t offset = 0;
    while (pos < items.size()) {
        if (items[pos] == '"') {
            const size_t close = items.find('"', pos + 1);
            if (close == std::string::npos) break;
            const auto run = static_cast<uint32_t>(close - pos - 1);
            for (uint32_t i = 0; i < run; ++i) kinds_[wrap16(at + offset + i)] = region_kind::text;
            offset += run;
            pos = close + 1;
        } else {
            offset += 1;
            pos = items.find(',', pos);
        }
        if (pos < items.size()) ++pos;
    }
}

void html_writer::undecodable(uint32_t address) {
    std::string text = "; cannot decode 0x";
    const uint8_t byte = image_.byte(address);
    append_hex2(text, byte);
    text += ": the instruction runs into unloaded memory";
    add_line(line_kind::undecodable, address, 1, text, {});
    cover(address, 1);
}

void html_writer::comment(std::string_view text) {
    add_line(line_kind::comment, next_after_last_, 0, text, {});
}

void html_writer::user_comment(const placed_comment& comment, const rendered_text& text) {
    line_kind kind = line_kind::comment;
    uint32_t address = next_after_last_;
    uint32_t length = 0;
    switch (comment.kind) {
        case comment_kind::title:
            kind = line_kind::title;
            break;
        case comment_kind::description:
            kind = line_kind::description;
            break;
        case comment_kind::registers:
            kind = line_kind::registers;
            break;
        case comment_kind::instructions:
            kind = line_kind::group;
            address = comment.address;
            length = comment.span;
            break;
        case comment_kind::comment:
        case comment_kind::end:
            break;
    }
    add_line(kind, address, length, text.text, {});
    lines_.back().links_at = static_cast<uint32_t>(links_.size());
    lines_.back().links_count = static_cast<uint32_t>(text.links.size());
    for (const macro_link& link : text.links) links_.push_back({link.begin, link.end, link.address});
}

void html_writer::commented_label(const symbol& label, std::string_view comment) {
    const bool first = !labelled_[label.address];
    labelled_[label.address] = true;
    add_line(line_kind::label, label.address, first ? 1 : 0, label.name, comment);
}

void html_writer::word(uint32_t address, uint16_t value, std::string_view name,
                       std::string_view note) {
    std::string& text = data_text_;
    text.clear();
    if (facts_.byte_column) append_byte_column(text, image_, address, 2);
    // The value or its name follows the mnemonic field, as in "dw      0x0000".
    const size_t value_at = text.size() + word_line_text(0, {}).find('0');
    text += word_line_text(value, name);
    add_line(line_kind::word, address, 2, text, note);
    lines_.back().links_at = static_cast<uint32_t>(links_.size());
    lines_.back().links_count = 1;
    links_.push_back({value_at, text.size(), value});
    cover(address, 2);
}

void html_writer::add_line(line_kind kind, uint32_t address, uint32_t length, std::string_view text,
                           std::string_view note) {
    const auto text_at = static_cast<uint32_t>(text_.size());
    text_ += text;
    const auto note_at = static_cast<uint32_t>(text_.size());
    text_ += note;
    lines_.push_back({kind, wrap16(address), length, text_at, static_cast<uint32_t>(text.size()),
                      note_at, static_cast<uint32_t>(note.size()), 0, 0});
}

void html_writer::cover(uint32_t address, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        int32_t& start = line_start_of_[wrap16(address + i)];
        if (start < 0) start = static_cast<int32_t>(address);
    }
    next_after_last_ = std::min(address + length, memory_image::SIZE);
    any_line_ = true;
}

std::string_view html_writer::text_of(uint32_t at, uint32_t size) const {
    return std::string_view(text_).substr(at, size);
}

std::string html_writer::href_for(uint16_t address) const {
    if (labelled_[address]) return anchor_href(facts_.span.bank, 'l', address);
    if (line_start_of_[address] >= 0) {
        return anchor_href(facts_.span.bank, 'a', static_cast<uint32_t>(line_start_of_[address]));
    }
    return {};
}

std::vector<std::string> html_writer::region_hrefs(const std::vector<map_region>& regions) const {
    std::vector<std::string> hrefs;
    hrefs.reserve(regions.size());
    for (const map_region& region : regions) {
        if (region.kind != region_kind::not_loaded) {
            hrefs.push_back(href_for(region.first));
        } else if (gap_starts_[region.first]) {
            hrefs.push_back(anchor_href(facts_.span.bank, 'g', region.first));
        } else {
            hrefs.emplace_back();
        }
    }
    return hrefs;
}

void html_writer::link_operands() {
    std::vector<text_link> found;
    std::vector<text_link> other;
    for (page_line& line : lines_) {
        if (line.kind != line_kind::instruction) continue;
        const std::string_view text = text_of(line.text_at, line.text_size);
        find_operand_links(text, names_, found);
        if (!elsewhere_hrefs_.empty()) {
            // Names of other views, where no name of this one stands.
            find_operand_links(text, elsewhere_names_, other);
            for (text_link link : other) {
                const bool taken = std::any_of(found.begin(), found.end(), [&](const text_link& l) {
                    return link.begin < l.end && l.begin < link.end;
                });
                if (taken) continue;
                link.elsewhere = link.address;
                found.push_back(link);
            }
            std::sort(found.begin(), found.end(),
                      [](const text_link& a, const text_link& b) { return a.begin < b.begin; });
        }
        line.links_at = static_cast<uint32_t>(links_.size());
        line.links_count = static_cast<uint32_t>(found.size());
        links_.insert(links_.end(), found.begin(), found.end());
    }
}

// A reference is shown at the line that starts where it goes, its label
// first, or else at the line that holds that address.
void html_writer::place_references() {
    shown_references_.clear();
    for (const cross_reference& reference : facts_.references) {
        const uint16_t target = reference.target;
        const int32_t start = line_start_of_[target];
        if (labelled_[target] || start == target) {
            shown_references_.emplace_back(target, reference);
        } else if (start >= 0) {
            shown_references_.emplace_back(static_cast<uint16_t>(start), reference);
        }
    }
    const auto key = [](const std::pair<uint16_t, cross_reference>& shown) {
        return std::tuple(shown.first, shown.second.kind, shown.second.from);
    };
    std::sort(shown_references_.begin(), shown_references_.end(),
              [&](const auto& a, const auto& b) { return key(a) < key(b); });
    shown_references_.erase(
        std::unique(shown_references_.begin(), shown_references_.end(),
                    [&](const auto& a, const auto& b) { return key(a) == key(b); }),
        shown_references_.end());
    next_reference_ = 0;
}

void html_writer::prepare() {
    const uint32_t span_end = facts_.span.first + facts_.span.size;
    if (any_line_ && next_after_last_ < span_end && !image_.loaded(next_after_last_)) {
        uint32_t end = next_after_last_;
        while (end < span_end && !image_.loaded(end)) ++end;
        add_line(line_kind::gap, next_after_last_, end - next_after_last_, {}, {});
        gap_starts_[next_after_last_] = true;
    }

    std::vector<bool> referred = labelled_;
    for (const cross_reference& reference : facts_.references) referred[reference.target] = true;
    mark_unused(kinds_, image_, referred);

    link_operands();
    place_references();
}

page_parts html_writer::parts() {
    prepare();
    page_parts parts;
    const std::vector<map_region> regions = map_regions(kinds_);
    append_memory_map(parts.map, regions, region_hrefs(regions), facts_.span);
    append_index_entries(parts);
    append_blocks(parts.listing);
    return parts;
}

std::string html_writer::finish() {
    return page_around(facts_.title, {}, {parts()}, false);
}

std::string page_around(const std::string& title, const std::vector<std::string>& headings,
                        const std::vector<page_parts>& parts, bool banks) {
    size_t size = 65536;
    for (const page_parts& part : parts) size += part.listing.size() + part.map.size() + part.code_index.size();
    std::string out;
    out.reserve(size);
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    append_escaped(out, title);
    out += " - dir80</title>\n<style>\n";
    out += PAGE_STYLE;
    out += "</style>\n</head>\n<body>\n";
    out += "<header class=\"top\">\n<h1><span class=\"title\">";
    append_escaped(out, title);
    out +=
        "</span> <span class=\"tool\">Z80 disassembly by dir80</span></h1>\n"
        "<form id=\"find\" class=\"find\" role=\"search\" hidden>"
        "<input id=\"find-text\" type=\"search\" placeholder=\"Label or address\" "
        "aria-label=\"Label or address\" autocomplete=\"off\" spellcheck=\"false\">"
        "<button type=\"submit\">Go</button><span id=\"find-status\" role=\"status\"></span>"
        "</form>\n</header>\n";
    // One map per view, each under its heading where it has one.
    out += "<section class=\"overview\" aria-label=\"Memory map\">\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i < headings.size() && !headings[i].empty()) {
            out += "<h2>";
            append_escaped(out, headings[i]);
            out += "</h2>\n";
        }
        out += parts[i].map;
        out += '\n';
    }
    out += "</section>\n<div class=\"columns\">\n";
    out += "<nav class=\"index\" id=\"index\" aria-label=\"Labels\">\n<h2>Labels</h2>\n";
    for (const bool code : {true, false}) {
        size_t count = 0;
        for (const page_parts& part : parts) count += code ? part.code_count : part.data_count;
        out += "<h3>";
        out += code ? "Code" : "Data";
        out += " <span class=\"count\">" + std::to_string(count) + "</span></h3>\n";
        if (count == 0) {
            out += "<p class=\"none\">none</p>\n";
            continue;
        }
        for (const page_parts& part : parts) out += code ? part.code_index : part.data_index;
        out += "</ol>\n";
    }
    out += "</nav>\n";
    out += "<main class=\"listing\" id=\"listing\">\n";
    bool any = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i < headings.size() && !headings[i].empty() && !parts[i].listing.empty()) {
            out += "<h2 class=\"view\">";
            append_escaped(out, headings[i]);
            out += "</h2>\n";
        }
        out += parts[i].listing;
        any = any || !parts[i].listing.empty();
    }
    if (!any) out += "<p class=\"none\">No bytes to list.</p>\n";
    out += "</main>\n";
    out += "</div>\n<script>\n";
    out += page_script(banks);
    out += "</script>\n</body>\n</html>\n";
    return out;
}

// Lists of a fixed length, laid out only when they come into view: a list
// goes on from one view to the next.
void html_writer::append_index_entries(page_parts& parts) const {
    for (const page_line& line : lines_) {
        if (line.kind != line_kind::label) continue;
        const bool code = kinds_[line.address] == region_kind::code;
        std::string& entries = code ? parts.code_index : parts.data_index;
        size_t& count = code ? parts.code_count : parts.data_count;
        const size_t before = count + (code ? facts_.index_code_before : facts_.index_data_before);
        if (before % ENTRIES_PER_LIST == 0) entries += before == 0 ? "<ol>\n" : "</ol>\n<ol>\n";
        ++count;
        entries += "<li><a href=\"" + anchor_href(facts_.span.bank, 'l', line.address) + "\"><span class=\"ad\">";
        append_listing_address(entries, facts_.span.bank, line.address);
        entries += "</span> <span class=\"name\">";
        append_escaped(entries, text_of(line.text_at, line.text_size));
        entries += "</span></a></li>\n";
    }
}

void html_writer::append_blocks(std::string& out) {
    // A block holds about LINES_PER_BLOCK lines; a group stays whole.
    for (size_t first = 0; first < lines_.size();) {
        std::string block;
        size_t next = first;
        while (next < lines_.size() && next - first < LINES_PER_BLOCK) {
            if (lines_[next].kind == line_kind::group) {
                next = append_group(block, next);
            } else {
                append_line(block, lines_[next++]);
            }
        }
        out += "<div class=\"block\" style=\"contain-intrinsic-size:auto ";
        out += std::to_string((next - first) * LINE_HEIGHT_PX);
        out += "px\">\n";
        out += block;
        out += "</div>\n";
        first = next;
    }
}

void html_writer::append_line(std::string& out, const page_line& line) {
    const std::string_view text = text_of(line.text_at, line.text_size);
    const std::string_view note = text_of(line.note_at, line.note_size);
    switch (line.kind) {
        case line_kind::gap:
            out += "<div class=\"gap\"";
            append_anchor_id(out, facts_.span.bank, 'g', line.address);
            out += ">; ";
            append_listing_address(out, facts_.span.bank, line.address);
            out += '-';
            append_hex4(out, line.address + line.length - 1);
            out += " not loaded</div>\n";
            return;
        case line_kind::label:
            out += "<div class=\"label\"";
            if (line.length != 0) append_anchor_id(out, facts_.span.bank, 'l', line.address);
            out += '>';
            append_escaped(out, text);
            out += ':';
            append_note(out, note);
            if (line.length != 0) append_references_to(out, line.address);
            out += "</div>\n";
            return;
        case line_kind::comment:
            out += "<div class=\"comment\">";
            out += text.empty() ? ";" : "; ";
            append_linked(out, text, 0, text.size(), links_.data() + line.links_at, line.links_count);
            out += "</div>\n";
            return;
        case line_kind::title:
        case line_kind::description:
        case line_kind::registers:
        case line_kind::group:
            out += line.kind == line_kind::title         ? "<div class=\"title\">"
                   : line.kind == line_kind::description ? "<div class=\"desc\">"
                   : line.kind == line_kind::registers   ? "<div class=\"regs\">"
                                                         : "<div class=\"comment\">; ";
            append_linked(out, text, 0, text.size(), links_.data() + line.links_at, line.links_count);
            out += "</div>\n";
            return;
        case line_kind::instruction:
        case line_kind::word:
        case line_kind::data:
            out += "<div";
            append_anchor_id(out, facts_.span.bank, 'a', line.address);
            out += '>';
            append_address(out, facts_.span.bank, line.address);
            if (line.kind != line_kind::data) {
                append_module_text(out, text, links_.data() + line.links_at, line.links_count);
            } else {
                append_data_text(out, text);
            }
            append_note(out, note);
            if (!labelled_[line.address]) append_references_to(out, line.address);
            out += "</div>\n";
            return;
        case line_kind::undecodable:
            out += "<div class=\"bad\"";
            append_anchor_id(out, facts_.span.bank, 'a', line.address);
            out += '>';
            append_address(out, facts_.span.bank, line.address);
            out += "<code>";
            append_escaped(out, text);
            out += "</code></div>\n";
            return;
    }
}

size_t html_writer::append_group(std::string& out, size_t first) {
    const page_line& group = lines_[first];
    const uint32_t end = group.address + group.length;
    size_t next = first + 1;
    const auto covered = [&](const page_line& line) {
        switch (line.kind) {
            case line_kind::label:
            case line_kind::instruction:
            case line_kind::word:
            case line_kind::data:
            case line_kind::undecodable:
            case line_kind::comment:
                return line.address >= group.address && line.address < end;
            default:
                return false;
        }
    };
    std::string lines;
    while (next < lines_.size() && covered(lines_[next])) append_line(lines, lines_[next++]);
    if (lines.empty()) {
        append_line(out, group);
        return next;
    }
    out += "<div class=\"group\"><div class=\"lines\">\n";
    out += lines;
    out += "</div><div class=\"side\">";
    const std::string_view text = text_of(group.text_at, group.text_size);
    append_linked(out, text, 0, text.size(), links_.data() + group.links_at, group.links_count);
    out += "</div></div>\n";
    return next;
}

// The byte column stays in the line's own faint colour; the instruction
// is the code.
void html_writer::append_module_text(std::string& out, std::string_view text,
                                     const text_link* links, size_t count) {
    size_t pos = 0;
    if (!text.empty() && text[0] == '@') {
        pos = std::min(text.size(), BYTE_COLUMN_WIDTH);
        append_escaped(out, text.substr(0, pos));
    }
    out += "<code>";
    const size_t comment = std::min(text.find(MODULE_COMMENT, pos), text.size());
    append_linked(out, text, pos, comment, links, count);
    if (comment < text.size()) {
        out += "<span class=\"cm\">";
        append_linked(out, text, comment, text.size(), links, count);
        out += "</span>";
    }
    out += "</code>";
}

void html_writer::append_data_text(std::string& out, std::string_view text) const {
    size_t pos = 0;
    if (facts_.byte_column) {
        pos = std::min(text.size(), BYTE_COLUMN_WIDTH);
        append_escaped(out, text.substr(0, pos));
    }
    // Text runs hold no double quote.
    out += "<code>";
    while (pos < text.size()) {
        const size_t open = text.find('"', pos);
        if (open == std::string_view::npos) {
            append_escaped(out, text.substr(pos));
            break;
        }
        const size_t close = std::min(text.find('"', open + 1), text.size() - 1);
        append_escaped(out, text.substr(pos, open - pos));
        out += "<span class=\"str\">";
        append_escaped(out, text.substr(open, close + 1 - open));
        out += "</span>";
        pos = close + 1;
    }
    out += "</code>";
}

void html_writer::append_note(std::string& out, std::string_view note) {
    if (note.empty()) return;
    find_number_links(note, note_links_);
    out += "<span class=\"note\">  ; ";
    append_linked(out, note, 0, note.size(), note_links_.data(), note_links_.size());
    out += "</span>";
}

void html_writer::append_linked(std::string& out, std::string_view text, size_t begin, size_t end,
                                const text_link* links, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const text_link& link = links[i];
        if (link.begin < begin || link.end > end) continue;
        append_escaped(out, text.substr(begin, link.begin - begin));
        const std::string href =
            link.elsewhere >= 0 ? elsewhere_hrefs_[static_cast<size_t>(link.elsewhere)] : href_for(link.address);
        const std::string_view shown = text.substr(link.begin, link.end - link.begin);
        if (href.empty()) {
            append_escaped(out, shown);
        } else {
            out += "<a href=\"" + href + "\">";
            append_escaped(out, shown);
            out += "</a>";
        }
        begin = link.end;
    }
    append_escaped(out, text.substr(begin, end - begin));
}

void html_writer::append_references_to(std::string& out, uint16_t address) {
    while (next_reference_ < shown_references_.size() &&
           shown_references_[next_reference_].first < address) {
        ++next_reference_;
    }
    if (next_reference_ == shown_references_.size() ||
        shown_references_[next_reference_].first != address) {
        return;
    }
    // Sorted by kind at one address: a group of links for each kind.
    out += "<span class=\"refs\">";
    bool first = true;
    while (next_reference_ < shown_references_.size() &&
           shown_references_[next_reference_].first == address) {
        const cross_reference& reference = shown_references_[next_reference_++].second;
        if (first || reference.kind != shown_references_[next_reference_ - 2].second.kind) {
            out += first ? "" : "; ";
            out += words_for(reference.kind);
            first = false;
        }
        out += ' ';
        // From another view of a banked page: its line there.
        const bool elsewhere = reference.from_bank != facts_.span.bank;
        const int32_t from_line = elsewhere ? reference.from : line_start_of_[reference.from];
        if (from_line >= 0) {
            out += "<a href=\"" + anchor_href(reference.from_bank, 'a', static_cast<uint32_t>(from_line)) + "\">";
            append_listing_address(out, reference.from_bank, reference.from);
            out += "</a>";
        } else {
            append_listing_address(out, reference.from_bank, reference.from);
        }
    }
    out += "</span>";
}

}  // namespace dir80_host
