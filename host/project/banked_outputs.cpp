// SPDX-License-Identifier: MIT
// Writing a banked project: each view's lines in turn (the fixed part,
// then the switched banks by number), the module naming what the view's
// code refers to in other banks by their labels; one source per bank; one
// control file and one symbol file for all.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "analysis/code_labels.h"
#include "control/control_writer.h"
#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "module/module_callbacks.h"
#include "module/option_words.h"
#include "output/address_loop.h"
#include "output/assembly_writer.h"
#include "output/html/html_writer.h"
#include "output/listing_writer.h"
#include "project/banked_project.h"
#include "project/project_parts.h"
#include "symbols/symbol_writer.h"

namespace dir80_host {

namespace {

std::string span_text(uint32_t first, uint32_t last) { return hex16(first) + "-" + hex16(last); }

std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<address_range> banked_project::range_in(const view& v, const memory_image& image) const {
    if (image.empty()) return std::nullopt;
    const range_request& asked = settings_.output.range;
    const uint32_t first = std::max<uint32_t>(asked.start.value_or(0), image.lowest());
    uint32_t last = image.highest();
    if (asked.end) last = std::min(last, *asked.end);
    if (asked.start && asked.length) last = std::min<uint32_t>(last, *asked.start + *asked.length - 1);
    static_cast<void>(v);
    if (first > last || !image.next_loaded(first) || *image.next_loaded(first) > last) return std::nullopt;
    return address_range{first, last};
}

banked_project::served banked_project::served_names(const view& v) const {
    served names{v.symbols, v.labels, {}};
    for (const bank_exit& exit : v.map.lists.exits) {
        const view& to = view_of(has_view(exit.bank) ? exit.bank : NO_BANK);
        std::optional<symbol_match> named = to.symbols.lookup(exit.target, 0);
        if (!named) named = to.labels.lookup(exit.target, 0);
        if (named) names.operands.push_back({exit.from, exit.target, symbol(named->found)});
    }
    std::sort(names.operands.begin(), names.operands.end(), [](const operand_name& a, const operand_name& b) {
        return a.at != b.at ? a.at < b.at : a.target < b.target;
    });
    if (v.bank != NO_BANK) {
        for (const symbol_ref& s : views_.front().symbols.symbols()) names.user.add(s.name, s.address);
        for (const symbol_ref& s : views_.front().labels.symbols()) names.labels.add(s.name, s.address);
    }
    return names;
}

std::string banked_project::main_text(const module_api& module) const {
    switch (settings_.output.form) {
        case output_form::listing:
            return listing_text(module);
        case output_form::page:
            return page_text(module);
        case output_form::source:
            break;
    }
    const std::string& main_file = settings_.output.main_file;
    std::string text = "; Z80 source from dir80, one file per bank: assemble each with pasmo or z80asm\n"
                       "; and join what they make in this order to rebuild " +
                       file_name_of(banked_.file) + ".\n";
    for (const bank_id bank : banked_.listed_banks()) {
        text += ";   " + file_name_of(bank_source_name(main_file, bank)) + "  bank " + bank_number_text(bank) +
                " at " + span_text(banked_.switching.first_of(bank), banked_.switching.last_of(bank)) + '\n';
    }
    return text;
}

std::string banked_project::listing_text(const module_api& module) const {
    std::string out;
    const output_settings& output = settings_.output;
    // Room for every view's lines at once, as a writer makes it for its
    // own: otherwise each view's room would copy all the lines before it.
    size_t loaded = fixed_.empty() ? 0 : fixed_.highest() - fixed_.lowest() + 1;
    loaded += static_cast<size_t>(views_.size() - 1) * banked_.bank_size;
    out.reserve(loaded * (output.listing.references ? 28 : 24));
    bool any = false;
    for (const view& v : views_) {
        const memory_image image = image_of(v);
        const std::optional<address_range> range = range_in(v, image);
        if (!range) continue;
        any = true;
        const served names = served_names(v);
        serve_callbacks(image, names.user, settings_.symbol_reach, &names.labels);
        serve_operand_names(&names.operands);
        if (v.bank != NO_BANK) {
            out += "; bank " + bank_number_text(v.bank) + " at " + span_text(v.first, v.first + v.size - 1) + '\n';
        }
        listing_writer writer(module, image, output.listing, out, nullptr, v.bank);
        if (!v.traced) {
            write_lines(module, image, *range, nullptr, writer);
            continue;
        }
        const code_map map = layout_map(v);
        const code_layout layout = layout_of(map, labels_by_address(names.user, names.labels),
                                             v.plan ? &*v.plan : nullptr, output.cross_references);
        write_lines(module, image, *range, &layout, writer);
    }
    serve_operand_names(nullptr);
    if (!any) resolve_range(output.range, memory_image{});
    return out;
}

// One page: a map per view, every view's labels in the index, and links
// across views, a name of another view linking to its line there.
std::string banked_project::page_text(const module_api& module) const {
    const output_settings& output = settings_.output;
    std::unordered_map<std::string, std::string> anchors;
    for (const view& v : views_) {
        const memory_image image = image_of(v);
        for (const symbol_table* table : {&v.symbols, &v.labels}) {
            for (const symbol& s : table->symbols()) {
                if (image.loaded(s.address)) anchors.emplace(s.name, anchor_href(v.bank, 'l', s.address));
            }
        }
    }
    std::vector<page_parts> parts;
    std::vector<std::string> headings;
    size_t code_before = 0;
    size_t data_before = 0;
    for (const view& v : views_) {
        const memory_image image = image_of(v);
        const std::optional<address_range> range = range_in(v, image);
        if (!range) continue;
        const served names = served_names(v);
        serve_callbacks(image, names.user, settings_.symbol_reach, &names.labels);
        serve_operand_names(&names.operands);
        std::unordered_map<std::string, std::string> elsewhere;
        const auto link_elsewhere = [&](const std::string& name) {
            const auto found = anchors.find(name);
            if (found != anchors.end()) elsewhere.emplace(name, found->second);
        };
        for (const operand_name& name : names.operands) link_elsewhere(name.name.name);
        if (v.bank != NO_BANK) {
            for (const symbol& s : views_.front().symbols.symbols()) link_elsewhere(s.name);
            for (const symbol& s : views_.front().labels.symbols()) link_elsewhere(s.name);
        }
        const code_map map = layout_map(v);
        const code_layout layout = layout_of(map, labels_by_address(names.user, names.labels),
                                             v.plan ? &*v.plan : nullptr, false);
        html_page_facts facts{output.page_title, output.listing.byte_column,
                              labels_by_address(v.symbols, v.labels),
                              output.cross_references ? map.cross_references : std::vector<cross_reference>{},
                              &map};
        facts.span = {v.first, v.size, v.bank};
        facts.elsewhere = &elsewhere;
        facts.index_code_before = code_before;
        facts.index_data_before = data_before;
        html_writer writer(image, std::move(facts));
        write_lines(module, image, *range, &layout, writer);
        parts.push_back(writer.parts());
        code_before += parts.back().code_count;
        data_before += parts.back().data_count;
        headings.push_back(v.bank == NO_BANK ? std::string()
                                             : "Bank " + bank_number_text(v.bank) + " at " +
                                                   span_text(v.first, v.first + v.size - 1));
    }
    serve_operand_names(nullptr);
    if (parts.empty()) resolve_range(output.range, memory_image{});
    return page_around(output.page_title, headings, parts, true);
}

std::string banked_project::bank_source(const module_api& module, bank_id bank) const {
    const view& v = view_of(has_view(bank) ? bank : NO_BANK);
    const memory_image image = image_of(v);
    const address_range range{banked_.switching.first_of(bank), banked_.switching.last_of(bank)};
    const served names = served_names(v);
    const assembler_symbols usable = select_assembler_symbols(names.user);
    serve_callbacks(image, usable.usable, settings_.symbol_reach, &names.labels);
    serve_operand_names(&names.operands);
    const code_map map = layout_map(v);
    const std::vector<symbol> placed = labels_by_address(usable.usable, names.labels);
    const code_layout layout = layout_of(map, placed, v.plan ? &*v.plan : nullptr, settings_.output.cross_references);
    assembly_writer writer(image, option_after(settings_.module.options, "mtx", "nomtx", false));
    std::vector<symbol> given;
    record_given_names(&given);
    write_lines(module, image, range, &layout, writer);
    record_given_names(nullptr);
    serve_operand_names(nullptr);
    // The names the text uses: those the module gave and those of words.
    std::vector<symbol> used;
    std::unordered_set<std::string> seen;
    for (const symbol& s : given) {
        if (seen.insert(s.name).second) used.push_back(s);
    }
    for (const symbol& s : placed) {
        if (writer.word_names().count(s.name) != 0 && seen.insert(s.name).second) used.push_back(s);
    }
    std::stable_sort(used.begin(), used.end(), [](const symbol& a, const symbol& b) { return a.address < b.address; });
    std::vector<left_out_symbol> left_out;
    for (const left_out_symbol& s : usable.left_out) {
        if (s.left_out.address >= range.first && s.left_out.address <= range.last) left_out.push_back(s);
    }
    return writer.finish(used, left_out);
}

std::vector<std::pair<std::string, std::string>> banked_project::source_files(const module_api& module) const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const bank_id bank : banked_.listed_banks()) {
        files.emplace_back(bank_source_name(settings_.output.main_file, bank), bank_source(module, bank));
    }
    return files;
}

std::string banked_project::control_file_text() const {
    std::vector<placed_line> lines;
    // A view of its own follows the file's last line where the file says
    // nothing of it; without a file, the views follow each other.
    constexpr size_t VIEW_STEP = size_t{1} << 40;
    for (size_t i = 0; i < views_.size(); ++i) {
        const view& v = views_[i];
        if (!v.traced) continue;
        const code_map map = whole_map(v.map);
        const memory_image image = image_of(v);
        const bool said = have_decisions_ && !(v.part.blocks.empty() && v.part.labels.empty() &&
                                               v.part.settings.empty() && v.part.comments.empty() &&
                                               v.part.sub_blocks.empty() && v.part.kept.empty() &&
                                               v.part.notes.empty() && v.part.loops.empty());
        analysis_request request = v.request;
        request.banks = &v.banks;
        request.inline_rules.erase(request.inline_rules.begin(),
                                   request.inline_rules.begin() + static_cast<std::ptrdiff_t>(default_rules_));
        analysis_record record{request,     v.declared, map, image, v.symbols, v.labels,
                               said && v.plan ? &*v.plan : nullptr, said ? &v.part : nullptr};
        record.bank = v.bank;
        record.settings = i == 0;
        record.header = i == 0;
        record.skipped_rule = [&](const inline_rule& rule) {
            return std::any_of(helper_rules_.begin(), helper_rules_.end(),
                               [&](const inline_rule& own) { return own.target == rule.target; });
        };
        for (placed_line& line : control_file_lines(record)) {
            if (!said && have_decisions_) line.place = {decisions_.last_line + 1, 0};
            line.seq += VIEW_STEP * i;
            lines.push_back(std::move(line));
        }
    }
    return join(std::move(lines));
}

std::string banked_project::symbol_file_text() const {
    std::string out = dir80_host::symbol_file_text(labels_by_address(views_.front().symbols, views_.front().labels));
    for (size_t i = 1; i < views_.size(); ++i) {
        const view& v = views_[i];
        out += banked_symbol_lines(v.bank, labels_by_address(v.symbols, v.labels));
    }
    return out;
}

}  // namespace dir80_host
