// SPDX-License-Identifier: MIT
// Loading a banked project: the views, the symbol files' and the control
// file's names and directives each in the view of its bank, and each
// view's request.
#include "project/banked_project.h"

#include <algorithm>

#include "analysis/bank_helpers.h"
#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "inputs/file_reading.h"
#include "module/option_words.h"
#include "platforms/platform_names.h"
#include "project/project_parts.h"
#include "symbols/program_labels.h"
#include "symbols/symbol_file.h"
#include "warnings.h"

namespace dir80_host {

namespace {

// Copies the directives of file whose bank belongs to the view chosen by
// into, each into its part; dir80's setting lines and the notes go with
// the fixed part.
template <typename item>
void split_items(const std::vector<item>& items, std::vector<control_file>& parts,
                 const std::function<size_t(const control_line&, uint32_t)>& part_of,
                 std::vector<item> control_file::*list, uint32_t (*address_of)(const item&)) {
    for (const item& directive : items) {
        (parts[part_of(directive, address_of(directive))].*list).push_back(directive);
    }
}

template <typename item>
uint32_t plain_address(const item& directive) {
    return directive.address;
}

uint32_t loop_address(const control_loop& loop) { return loop.start; }
uint32_t no_address(const control_note&) { return 0; }

}  // namespace

std::string bank_source_name(const std::string& main_file, bank_id bank) {
    const size_t slash = main_file.find_last_of("/\\");
    const size_t dot = main_file.rfind('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = has_extension ? main_file.substr(0, dot) : main_file;
    const std::string extension = has_extension ? main_file.substr(dot) : ".asm";
    return stem + "_bank" + bank_number_text(bank) + extension;
}

banked_project::banked_project(const project_settings& settings, std::ostream& messages,
                               const loaded_program& program)
    : settings_(settings),
      messages_(messages),
      program_(program),
      banked_(*program.banked),
      fixed_(program.image) {}

memory_image banked_project::image_of(const view& v) const {
    return v.bank == NO_BANK ? fixed_ : banked_.bank_view(v.bank);
}

bool banked_project::has_view(bank_id bank) const {
    return bank >= 0 && index_of(bank) < view_index_.size() && view_index_[index_of(bank)] >= 0;
}

banked_project::view& banked_project::view_of(bank_id bank) {
    return bank == NO_BANK ? views_.front() : views_[static_cast<size_t>(view_index_[index_of(bank)])];
}

const banked_project::view& banked_project::view_of(bank_id bank) const {
    return bank == NO_BANK ? views_.front() : views_[static_cast<size_t>(view_index_[index_of(bank)])];
}

void banked_project::make_views() {
    views_.clear();
    views_.emplace_back();
    view_index_.assign(banked_.switching.bank_count, -1);
    for (const bank_id bank : banked_.switched_banks()) {
        view_index_[index_of(bank)] = static_cast<int>(views_.size());
        view v;
        v.bank = bank;
        v.first = banked_.switching.first_of(bank);
        v.size = banked_.bank_size;
        views_.push_back(std::move(v));
    }
    for (view& v : views_) v.handed.assign(v.size, false);
}

void banked_project::load() {
    platform_ = program_.system;
    if (settings_.emulation.machine == machine_kind::msx) platform_ = program_system::msx;
    read_symbols();
    if (settings_.analysis.entry_symbols) {
        warn("--entry-symbols takes no banks: the functions of a program with banks are not traced");
    }
    if (!settings_.control_file.empty()) read_control_file();
    set_up();
}

void banked_project::set_up() {
    relist_from_user();
    fixed_ = banked_.fixed_part(program_.image);
    make_views();
    platform_names_ = platform_names(platform_, fixed_);
    place_symbols();
    if (have_decisions_) split_control_file();
    add_program_names();
    build_requests();
    check_outputs();
}

// A bank the user names at an address of another slot runs there.
void banked_project::relist_from_user() {
    const bank_switching& switching = banked_.switching;
    const auto name = [&](bank_id bank, uint32_t address) {
        const int slot = switching.slot_of(address);
        if (bank < 0 || static_cast<uint32_t>(bank) >= switching.bank_count || slot < 0 ||
            switching.listed_at[index_of(bank)] == NOT_LISTED) {
            return;
        }
        banked_.list(bank, static_cast<uint8_t>(slot), listed_by::user);
    };
    for (const auto& [bank, address] : settings_.analysis.bank_entries) name(bank, address);
    for (const banked_symbol& s : bank_symbols_) name(s.bank, s.named.address);
    if (!have_decisions_) return;
    // An i block declares nothing: a bank's closing one stands past its end.
    for (const control_block& item : decisions_.blocks) {
        if (item.kind != block_kind::ignore) name(item.bank, item.address);
    }
    for (const control_label& item : decisions_.labels) name(item.bank, item.address);
    for (const control_setting& item : decisions_.settings) name(item.bank, item.address);
}

// A bank that paths map into another slot than its own, and that nothing
// firmer lists, moves there; whether any did.
bool banked_project::relist_from_paths() {
    const bank_switching& switching = banked_.switching;
    const size_t slots = switching.slots.size();
    std::vector<uint32_t> counts(static_cast<size_t>(switching.bank_count) * slots, 0);
    for (const view& v : views_) {
        for (const auto& [bank, slot] : v.map.lists.misplaced) {
            if (bank >= 0 && static_cast<uint32_t>(bank) < switching.bank_count && slot < slots) {
                ++counts[index_of(bank) * slots + slot];
            }
        }
    }
    bool moved = false;
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        uint32_t most = 0;
        size_t best = 0;
        for (size_t slot = 0; slot < slots; ++slot) {
            if (counts[bank * slots + slot] > most) {
                most = counts[bank * slots + slot];
                best = slot;
            }
        }
        if (most == 0 || !banked_.list(static_cast<bank_id>(bank), static_cast<uint8_t>(best), listed_by::analysis)) continue;
        messages_ << "dir80: note: bank " << bank_number_text(static_cast<bank_id>(bank)) << " is listed at "
                  << hex16(switching.slots[best].first) << ", where the code maps it\n";
        moved = true;
    }
    return moved;
}

// A bank that the emulated runs ran in another slot than its own, and
// that nothing firmer lists, moves to the slot that ran most of it; whether
// any did.
bool banked_project::relist_from_runs() {
    if (emulated_ == nullptr) return false;
    const bank_switching& switching = banked_.switching;
    const size_t slots = switching.slots.size();
    std::vector<uint32_t> counts(static_cast<size_t>(switching.bank_count) * slots, 0);
    for (const bank_mark& mark : emulated_->bank_executed) {
        if (mark.slot < slots) ++counts[index_of(mark.bank) * slots + mark.slot];
    }
    bool moved = false;
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        const auto first = counts.begin() + static_cast<std::ptrdiff_t>(bank * slots);
        const auto most = std::max_element(first, first + static_cast<std::ptrdiff_t>(slots));
        if (*most == 0) continue;
        const auto slot = static_cast<uint8_t>(most - first);
        if (!banked_.list(static_cast<bank_id>(bank), slot, listed_by::analysis)) continue;
        messages_ << "dir80: note: bank " << bank_number_text(static_cast<bank_id>(bank))
                  << " is listed at " << hex16(switching.slots[slot].first)
                  << ", where the emulated runs ran it\n";
        moved = true;
    }
    return moved;
}

// The symbol files' names, kept to be placed in the views.
void banked_project::read_symbols() {
    symbol_file_reader reader(plain_symbols_);
    reader.keep_banked(&bank_symbols_);
    for (const std::string& file : settings_.symbol_files) reader.read(read_file(file), display_name(file));
    reader.finish();
}

// The symbol files' names by bank. A name without a bank for an address of
// a switched slot names no one bank there, and is left out.
void banked_project::place_symbols() {
    const symbol_table& plain = plain_symbols_;
    const std::vector<banked_symbol>& with_bank = bank_symbols_;
    size_t unplaced = 0;
    std::string first;
    const auto left_out = [&](const symbol& s, const std::string& why) {
        if (unplaced++ == 0) first = s.name + " (" + why + ")";
    };
    for (const symbol& s : plain.symbols()) {
        if (banked_.switching.switched_at(s.address)) {
            left_out(s, hex16(s.address) + " without a bank");
            continue;
        }
        views_.front().symbols.add(s.name, s.address);
    }
    for (const banked_symbol& s : with_bank) {
        const bool listed = s.bank >= 0 && static_cast<uint32_t>(s.bank) < banked_.switching.bank_count &&
                            banked_.switching.listed_at[index_of(s.bank)] != NOT_LISTED;
        if (!listed || s.named.address < banked_.switching.first_of(s.bank) ||
            s.named.address > banked_.switching.last_of(s.bank)) {
            left_out(s.named, bank_address_text(s.bank, s.named.address) + ", outside the bank");
            continue;
        }
        view_of(has_view(s.bank) ? s.bank : NO_BANK).symbols.add(s.named.name, s.named.address);
    }
    if (unplaced > 0 && !warned_symbols_) {
        warned_symbols_ = true;
        warn(std::to_string(unplaced) + (unplaced == 1 ? " symbol names" : " symbols name") +
             " no address of one bank and " + (unplaced == 1 ? "is" : "are") + " left out: " + first +
             (unplaced > 1 ? " and more" : "") + "; write BANK:ADDR NAME for a switched slot");
    }
}

// The control file's directives in the part of their view: a directive's
// bank, else for a 128K's paged slot SkoolKit's @bank before it, else the
// fixed part, where an address of a switched slot declares nothing.
void banked_project::read_control_file() {
    const std::string& path = settings_.control_file;
    decisions_ = dir80_host::read_control_file(read_file(path), path);
    have_decisions_ = true;
}

void banked_project::split_control_file() {
    const std::string& path = settings_.control_file;
    std::vector<control_file> parts(views_.size());
    for (control_file& part : parts) {
        part.file_name = decisions_.file_name;
        part.last_line = decisions_.last_line;
        part.last_rank = decisions_.last_rank;
    }
    parts.front().warnings = decisions_.warnings;
    const bank_switching& switching = banked_.switching;
    // A bank's closing i block stands right past its end.
    const auto part_of_at = [&](const control_line& line, uint32_t address, bool closing) -> size_t {
        bank_id bank = line.bank;
        if (bank == NO_BANK && line.paged_bank != NO_BANK && switching.mapper == mapper_kind::spectrum128 &&
            switching.switched_at(address)) {
            bank = line.paged_bank;
        }
        if (bank == NO_BANK) return 0;
        if (static_cast<uint32_t>(bank) >= switching.bank_count ||
            switching.listed_at[index_of(bank)] == NOT_LISTED) {
            throw input_error(control_line_prefix(decisions_, line.place.line) + "the image has no bank " +
                              bank_number_text(bank));
        }
        if (address < switching.first_of(bank) || address > switching.last_of(bank) + (closing ? 1 : 0)) {
            throw input_error(control_line_prefix(decisions_, line.place.line) +
                              bank_address_text(bank, address) + " lies outside bank " + bank_number_text(bank) +
                              ", which is listed at " + hex16(switching.first_of(bank)) + "-" +
                              hex16(switching.last_of(bank)));
        }
        return has_view(bank) ? static_cast<size_t>(view_index_[index_of(bank)]) : 0;
    };
    const auto part_of = [&](const control_line& line, uint32_t address) { return part_of_at(line, address, false); };
    for (const control_block& block : decisions_.blocks) {
        parts[part_of_at(block, block.address, block.kind == block_kind::ignore)].blocks.push_back(block);
    }
    split_items(decisions_.sub_blocks, parts, part_of, &control_file::sub_blocks, plain_address<control_sub_block>);
    split_items(decisions_.comments, parts, part_of, &control_file::comments, plain_address<control_comment>);
    split_items(decisions_.loops, parts, part_of, &control_file::loops, loop_address);
    split_items(decisions_.labels, parts, part_of, &control_file::labels, plain_address<control_label>);
    split_items(decisions_.settings, parts, part_of, &control_file::settings, plain_address<control_setting>);
    split_items(decisions_.kept, parts, part_of, &control_file::kept, plain_address<control_kept>);
    split_items(decisions_.notes, parts, part_of, &control_file::notes, no_address);
    size_t plain_labels = 0;
    for (size_t i = 0; i < views_.size(); ++i) {
        view& v = views_[i];
        v.part = std::move(parts[i]);
        const memory_image image = image_of(v);
        v.plan = plan_control_file(v.part, image);
        if (!warned_plans_) {
            for (const std::string& warning : v.plan->warnings) warn(warning);
        }
        std::vector<symbol> kept;
        for (symbol& label : v.plan->labels) {
            if (v.bank == NO_BANK && switching.switched_at(label.address)) {
                ++plain_labels;
                continue;
            }
            kept.push_back(std::move(label));
        }
        v.plan->labels = std::move(kept);
        for (const symbol& label : v.plan->labels) v.symbols.add(label.name, label.address);
    }
    if (plain_labels > 0 && !warned_plans_) {
        warn(path + ": " + std::to_string(plain_labels) +
             (plain_labels == 1 ? " label names an address" : " labels name addresses") +
             " of a switched slot without a bank and " + (plain_labels == 1 ? "is" : "are") +
             " left out; write BANK:ADDR (03:$8123)");
    }
    warned_plans_ = true;
}

// The inputs' names (an MSX header's routines, a snapshot's PC), each in
// the view of its bank, after the user's.
void banked_project::add_program_names() {
    for (view& v : views_) {
        std::vector<named_address> names;
        for (const named_entry& entry : program_.entries) {
            if (entry.bank == v.bank && !entry.label.empty()) names.push_back({entry.address, entry.label});
        }
        for (const named_address& name : program_.labels) {
            if (name.bank == v.bank) names.push_back(name);
        }
        add_named_addresses(names, v.symbols);
    }
}

void banked_project::build_requests() {
    const analysis_settings& analysis = settings_.analysis;
    const bank_switching& switching = banked_.switching;
    // The run's rules and settings, the control file's from every part.
    std::vector<inline_rule> inline_rules = platform_inline_rules(platform_);
    default_rules_ = inline_rules.size();
    inline_rules.insert(inline_rules.end(), analysis.inline_rules.begin(), analysis.inline_rules.end());
    std::vector<dispatch_rule> dispatch_rules = analysis.dispatch_rules;
    // The user's rules, then what an earlier round of the analysis found.
    std::vector<bank_helper> found;
    for (const bank_helper& helper : helpers_) {
        if (!helper.user) found.push_back(helper);
    }
    helpers_ = analysis.bank_calls;
    helper_rules_.clear();
    bool guess = analysis.guess;
    bool data_labels = analysis.data_labels;
    for (const view& v : views_) {
        if (!v.plan) continue;
        inline_rules.insert(inline_rules.end(), v.plan->inline_rules.begin(), v.plan->inline_rules.end());
        dispatch_rules.insert(dispatch_rules.end(), v.plan->dispatch_rules.begin(), v.plan->dispatch_rules.end());
        helpers_.insert(helpers_.end(), v.plan->bank_calls.begin(), v.plan->bank_calls.end());
        guess = guess && !v.plan->no_guess;
        data_labels = data_labels || v.plan->data_labels;
    }
    for (const bank_helper& helper : found) {
        if (std::none_of(helpers_.begin(), helpers_.end(), [&](const bank_helper& h) { return same_helper(h, helper); })) {
            helpers_.push_back(helper);
        }
    }
    // A far call's in-line bank and address are data after its call.
    for (const bank_helper& helper : helpers_) {
        if (inline_bytes_of(helper) == 0) continue;
        inline_rule rule{helper.routine, inline_kind::count};
        rule.count = inline_bytes_of(helper);
        helper_rules_.push_back(rule);
    }
    inline_rules.insert(inline_rules.end(), helper_rules_.begin(), helper_rules_.end());

    for (const uint32_t entry : analysis.entries) {
        if (switching.switched_at(entry)) {
            throw usage_error("--entry " + hex16(entry) + " lies in a switched slot: give its bank, as " +
                              bank_address_text(banked_.switched_banks().front(), entry));
        }
        if (!fixed_.loaded(entry)) throw usage_error("--entry " + hex16(entry) + " is not a loaded address");
    }
    for (const auto& [bank, address] : analysis.bank_entries) {
        if (!has_view(bank)) {
            const bool fixed = bank >= 0 && static_cast<uint32_t>(bank) < switching.bank_count &&
                               switching.listed_at[index_of(bank)] != NOT_LISTED;
            if (!fixed || !fixed_.loaded(address)) {
                throw usage_error("--entry " + bank_address_text(bank, address) + " is not a loaded address of a bank");
            }
        } else if (address < view_of(bank).first || address >= view_of(bank).first + view_of(bank).size) {
            throw usage_error("--entry " + bank_address_text(bank, address) + " lies outside bank " +
                              bank_number_text(bank));
        }
    }
    for (view& v : views_) {
        analysis_request request;
        const memory_image image = image_of(v);
        if (!analysis.linear) {
            for (const named_entry& entry : program_.entries) {
                if (entry.bank == v.bank && image.loaded(entry.address)) request.entries.push_back(entry.address);
            }
        }
        request.blocks = known_blocks(program_, v.bank);
        request.inline_rules = inline_rules;
        request.dispatch_rules = dispatch_rules;
        request.guess = guess;
        request.data_labels = data_labels;
        if (v.bank == NO_BANK) {
            request.executed = executed_addresses(analysis.execution_maps, image, messages_);
        }
        if (v.plan) {
            add_to_request(*v.plan, v.bank == NO_BANK ? executed_addresses(v.plan->execution_maps, image, messages_)
                                                      : std::vector<uint16_t>{},
                           request);
            // The plan's rules are the run's, added above already.
            request.inline_rules = inline_rules;
            request.dispatch_rules = dispatch_rules;
        }
        const auto add_entry = [&](uint16_t address) {
            if (std::find(request.entries.begin(), request.entries.end(), address) == request.entries.end()) {
                request.entries.push_back(address);
            }
        };
        if (v.bank == NO_BANK) {
            for (const uint32_t entry : analysis.entries) add_entry(static_cast<uint16_t>(entry));
        }
        for (const auto& [bank, address] : analysis.bank_entries) {
            if ((has_view(bank) ? bank : NO_BANK) == v.bank) add_entry(address);
        }
        request.machine_vectors = v.bank == NO_BANK && image.loaded(0) && program_.system != program_system::cpm &&
                                  std::find(request.entries.begin(), request.entries.end(), 0) != request.entries.end();
        v.request = std::move(request);
        v.banks.switching = &banked_.switching;
        v.banks.bank = v.bank;
        v.banks.fixed = &fixed_;
        v.banks.entry_state = program_.banks_at_start;
    }
    add_emulated();
}

banked_project::run_starts banked_project::emulation_starts() const {
    run_starts starts;
    for (const view& v : views_) {
        for (const uint16_t entry : v.request.entries) {
            starts.entries.push_back(entry);
            starts.banks.push_back(v.bank);
        }
    }
    starts.inline_rules = views_.front().request.inline_rules;
    return starts;
}

// What ran in a bank marks the view that shows it, at the address it ran
// at; a bank that ran in another slot than its own marks nothing there.
void banked_project::add_emulated() {
    if (emulated_ == nullptr) return;
    const bank_switching& switching = banked_.switching;
    for (view& v : views_) {
        v.request.emulated.clear();
        v.modified.clear();
    }
    view& fixed = views_.front();
    const auto in_fixed = [&](uint16_t address) {
        return fixed_.loaded(address) && !switching.switched_at(address);
    };
    for (const uint16_t address : emulated_->executed) {
        if (in_fixed(address)) fixed.request.emulated.push_back(address);
    }
    for (const uint16_t address : emulated_->modified) {
        if (in_fixed(address)) fixed.modified.push_back(address);
    }
    emulated_elsewhere_ = 0;
    for (const bank_mark& mark : emulated_->bank_executed) {
        const uint8_t listed = switching.listed_at[index_of(mark.bank)];
        const auto address = static_cast<uint16_t>(switching.slots[mark.slot].first + mark.offset);
        if (listed != mark.slot) {
            if (emulated_elsewhere_++ == 0) {
                first_elsewhere_ = "bank " + bank_number_text(mark.bank) + " at " + hex16(address);
            }
            continue;
        }
        view_of(has_view(mark.bank) ? mark.bank : NO_BANK).request.emulated.push_back(address);
    }
    for (const bank_mark& mark : emulated_->bank_modified) {
        const uint8_t listed = switching.listed_at[index_of(mark.bank)];
        if (listed == NOT_LISTED) continue;
        const auto address = static_cast<uint16_t>(switching.slots[listed].first + mark.offset);
        view_of(has_view(mark.bank) ? mark.bank : NO_BANK).modified.push_back(address);
    }
    for (view& v : views_) {
        for (std::vector<uint16_t>* list : {&v.request.emulated, &v.modified}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    }
}

void banked_project::check_outputs() const {
    const output_settings& output = settings_.output;
    bool analysed = have_decisions_;
    for (const view& v : views_) analysed = analysed || has_roots(v.request);
    if (output.control_file && !analysed) {
        throw usage_error(
            "--write-ctl needs --entry, --execution-map or --ctl: a linear listing has no "
            "analysis to write");
    }
    if (output.form == output_form::source && (output.main_file.empty() || output.main_file == "-")) {
        throw usage_error("--asm writes a program with banks as one source per bank: give -o FILE, and "
                          "the banks' sources go beside it (FILE_bank00.asm, ...)");
    }
    if (output.listing.origin_column && !analysed) {
        throw usage_error("--show-origin needs tracing: give --entry or --emulate");
    }
}

}  // namespace dir80_host
