// SPDX-License-Identifier: MIT
// The page form: one self-contained HTML file (style and script inline)
// holding the listing's lines, in which every operand that names a place of
// the image links to its line and every label shows the lines that refer to
// it; above them a memory map and an index of the labels. Every line has an
// anchor, so links work and the browser's back button returns without
// script; the script adds a search box and highlighting only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/code_map.h"
#include "image/memory_image.h"
#include "output/html/memory_map.h"
#include "output/html/operand_links.h"
#include "output/line_writer.h"

namespace dir80_host {

struct html_page_facts {
    std::string title;  // what the page shows: the input files
    bool byte_column = true;
    // Every name the module may print, with its address.
    std::vector<symbol> names;
    // Who refers to what, shown as links back where they go.
    std::vector<cross_reference> references;
    // Which bytes are code, beyond the lines written; may be null.
    const code_map* map = nullptr;
    // One view of a program with banks: the part of the address space it
    // shows, whose addresses and anchors carry its bank, and the names of
    // the other views with the fragments they link to.
    map_span span = {};
    const std::unordered_map<std::string, std::string>* elsewhere = nullptr;
    // The index entries of the views before this one, which its lists go on from.
    size_t index_code_before = 0;
    size_t index_data_before = 0;
};

// The pieces of a page that a page of several views puts together.
struct page_parts {
    std::string map;            // the picture and its legend
    std::string code_index;     // the index's entries for code labels, and their count
    size_t code_count = 0;
    std::string data_index;
    size_t data_count = 0;
    std::string listing;        // the blocks of lines
};

// The fragment of the anchor of a line: kind 'a' (a line), 'l' (a label)
// or 'g' (a gap), at address, in bank's view.
std::string anchor_href(bank_id bank, char kind, uint32_t address);

// The whole page around parts (one per view, in order), titled title;
// banks: the search box takes addresses with banks.
std::string page_around(const std::string& title, const std::vector<std::string>& headings,
                        const std::vector<page_parts>& parts, bool banks);

class html_writer : public line_writer {
public:
    html_writer(const memory_image& image, html_page_facts facts);
    // The name index views the names in facts_.
    html_writer(const html_writer&) = delete;
    html_writer& operator=(const html_writer&) = delete;

    void region(uint32_t address) override;
    void label(const symbol& label) override;
    void instruction(uint32_t address, const char* text, uint32_t length,
                     std::string_view note) override;
    void data(uint32_t address, uint32_t count, std::string_view note) override;
    void undecodable(uint32_t address) override;
    void comment(std::string_view text) override;
    void commented_label(const symbol& label, std::string_view comment) override;
    void word(uint32_t address, uint16_t value, std::string_view name,
              std::string_view note) override;
    void statement(const data_statement& statement, uint32_t offset, uint32_t count,
                   std::string_view note, const std::vector<symbol>& labels) override;
    // Titles as headings, descriptions and registers as the block's text,
    // an instruction comment beside the lines it covers.
    void user_comment(const placed_comment& comment, const rendered_text& text) override;

    // The whole page, from the lines written so far.
    std::string finish();
    // Its pieces, for a page of several views.
    page_parts parts();

private:
    // group: an instruction comment, shown beside the lines of the length
    // bytes from its address.
    enum class line_kind : uint8_t {
        gap, comment, label, instruction, word, data, undecodable, title, description, registers, group
    };

    // A line kept until the page is made, when every line's anchor is
    // known; its texts lie in text_.
    struct page_line {
        line_kind kind;
        uint16_t address;
        uint32_t length;  // bytes; for a gap, unloaded addresses
        uint32_t text_at;
        uint32_t text_size;
        uint32_t note_at;
        uint32_t note_size;
        uint32_t links_at;  // an instruction's or a word's links, in links_
        uint32_t links_count;
    };

    // Finds every instruction's operand links.
    void link_operands();
    void place_references();
    void add_line(line_kind kind, uint32_t address, uint32_t length, std::string_view text,
                  std::string_view note);
    void cover(uint32_t address, uint32_t length);
    void add_gap_after(uint32_t last);
    std::string_view text_of(uint32_t at, uint32_t size) const;

    // The fragment of the line that shows address: its label, else the
    // line that holds it; empty when the page has none.
    std::string href_for(uint16_t address) const;
    std::vector<std::string> region_hrefs(const std::vector<map_region>& regions) const;

    void prepare();
    void append_index_entries(page_parts& parts) const;
    void append_blocks(std::string& out);
    void append_line(std::string& out, const page_line& line);
    // The group at lines_[first] with the lines it covers; returns the
    // index after them.
    size_t append_group(std::string& out, size_t first);
    void append_data_line(uint32_t address, uint32_t length, const std::string& items, std::string_view note);
    void append_module_text(std::string& out, std::string_view text, const text_link* links,
                            size_t count);
    void append_note(std::string& out, std::string_view note);
    void append_data_text(std::string& out, std::string_view text) const;
    // Writes text from begin to end, the links that lie within as links.
    void append_linked(std::string& out, std::string_view text, size_t begin, size_t end,
                       const text_link* links, size_t count);
    void append_references_to(std::string& out, uint16_t address);

    const memory_image& image_;
    const html_page_facts facts_;
    name_addresses names_;
    name_addresses elsewhere_names_;  // each to its index in elsewhere_hrefs_
    std::vector<std::string> elsewhere_hrefs_;
    std::vector<page_line> lines_;
    std::string text_;
    std::vector<region_kind> kinds_;      // per address
    std::vector<int32_t> line_start_of_;  // per address: the line holding it, or -1
    std::vector<bool> labelled_;          // per address: a label line stands there
    std::vector<bool> gap_starts_;        // per address: a gap line starts there
    uint32_t next_after_last_ = 0;        // the address after the last line
    bool any_line_ = false;
    // The references by the address of the line that shows them.
    std::vector<std::pair<uint16_t, cross_reference>> shown_references_;
    size_t next_reference_ = 0;
    std::vector<text_link> links_;       // every instruction's and word's
    std::vector<text_link> note_links_;  // one note's
    std::string data_text_;              // one db line's
};

}  // namespace dir80_host
