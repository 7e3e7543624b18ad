// SPDX-License-Identifier: MIT
#include "control/control_plan.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "analysis/bank_helpers.h"
#include "analysis/dispatch_rules.h"
#include "analysis/inline_rules.h"
#include "control/control_loops.h"
#include "control/control_text.h"
#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr int NOT_DECLARED = -1;
constexpr size_t MAX_RULE_LENGTH = 16;

// A block as it holds once loops and repeats are settled: [first, end).
struct laid_block {
    uint32_t first;
    uint32_t end;
    const control_block* block;
};

struct laid_sub_block {
    uint32_t first;
    uint32_t end;
    const control_sub_block* sub;
    block_kind kind;
};

// Counts one kind of clash between declarations and names the first.
struct clash_count {
    size_t count = 0;
    std::string first;
    void add(const std::string& message) {
        if (count++ == 0) first = message;
    }
};

class planner {
public:
    planner(const control_file& file, const memory_image& image) : file_(file), image_(image) {}

    control_plan plan() {
        expansion_ = expand_loops(file_);
        lay_out_blocks();
        lay_out_sub_blocks();
        declare_blocks();
        read_settings();
        place_comments();
        read_labels();
        tell_clashes();
        return std::move(plan_);
    }

private:
    [[noreturn]] void fail(size_t line, const std::string& what) const {
        throw input_error(control_line_prefix(file_, line) + what);
    }

    std::string at_line(size_t line, size_t copied_by) const {
        std::string prefix = control_line_prefix(file_, line);
        if (copied_by != 0) {
            // After the line's place, so that "FILE:LINE: " still leads.
            prefix += "copied by the loop on line " + std::to_string(copied_by) + ": ";
        }
        return prefix;
    }

    void need_loaded(uint32_t address, size_t line, const std::string& what) const {
        if (!image_.loaded(address)) {
            fail(line, what + " " + hex16(address) + " lies outside the image");
        }
    }

    // Each address keeps the last block written or copied there.
    void lay_out_blocks() {
        std::vector<expanded_item> items = expansion_.blocks;
        std::stable_sort(items.begin(), items.end(),
                         [](const expanded_item& a, const expanded_item& b) { return a.address < b.address; });
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + 1 < items.size() && items[i + 1].address == items[i].address) {
                const control_block& first = file_.blocks[items[i].index];
                const control_block& second = file_.blocks[items[i + 1].index];
                duplicate_blocks_.add(at_line(second.place.line, items[i + 1].copied_by) + "a second block at " +
                                      hex16(items[i].address) + " (the first is on line " +
                                      std::to_string(first.place.line) + "); the second holds");
                continue;
            }
            const control_block* block = &file_.blocks[items[i].index];
            if (!laid_.empty()) laid_.back().end = items[i].address;
            laid_.push_back({items[i].address, ADDRESS_SPACE, block});
            block_copied_by_.push_back(items[i].copied_by);
        }
        for (size_t i = 0; i < laid_.size(); ++i) {
            const laid_block& block = laid_[i];
            if (block.block->kind != block_kind::ignore && !image_.loaded(block.first) &&
                !any_loaded(block.first, block.end)) {
                outside_.add(at_line(block.block->place.line, block_copied_by_[i]) + "the block " +
                             std::string(1, block_letter(block.block->kind)) + " " + hex16(block.first) +
                             " lies outside the image");
            }
        }
    }

    bool any_loaded(uint32_t first, uint32_t end) const {
        const std::optional<uint32_t> next = image_.next_loaded(first);
        return next && *next < end;
    }

    // The index in laid_ of the block that holds address, if any.
    std::optional<size_t> block_holding(uint32_t address) const {
        const auto after = std::upper_bound(laid_.begin(), laid_.end(), address,
                                            [](uint32_t a, const laid_block& b) { return a < b.first; });
        if (after == laid_.begin()) return std::nullopt;
        return static_cast<size_t>(after - laid_.begin() - 1);
    }

    // Each sub-block runs to its stated end, the next sub-block or its
    // block's end, whichever comes first; at one address the last holds.
    void lay_out_sub_blocks() {
        std::vector<expanded_item> items = expansion_.sub_blocks;
        std::stable_sort(items.begin(), items.end(),
                         [](const expanded_item& a, const expanded_item& b) { return a.address < b.address; });
        std::vector<expanded_item> kept;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + 1 < items.size() && items[i + 1].address == items[i].address) {
                const control_sub_block& first = file_.sub_blocks[items[i].index];
                const control_sub_block& second = file_.sub_blocks[items[i + 1].index];
                overlaps_.add(at_line(second.place.line, items[i + 1].copied_by) + "a second sub-block at " +
                              hex16(items[i].address) + " (the first is on line " +
                              std::to_string(first.place.line) + "); the second holds");
                continue;
            }
            kept.push_back(items[i]);
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            const control_sub_block& sub = file_.sub_blocks[kept[i].index];
            const std::string where = at_line(sub.place.line, kept[i].copied_by);
            const std::optional<size_t> holding = block_holding(kept[i].address);
            if (!holding) {
                orphans_.add(where + "the sub-block at " + hex16(kept[i].address) +
                             " lies before every block; it declares nothing");
                continue;
            }
            const laid_block& block = laid_[*holding];
            uint32_t end = block.end;
            const uint32_t next = i + 1 < kept.size() ? kept[i + 1].address : ADDRESS_SPACE;
            if (sub.lengths.length) {
                const uint32_t stated = kept[i].address + *sub.lengths.length;
                if (stated > next && next < block.end) {
                    overlaps_.add(where + "the sub-block " + hex16(kept[i].address) + "-" + hex16(stated - 1) +
                                  " overlaps the one at " + hex16(next) + "; it ends there");
                } else if (stated > block.end) {
                    overruns_.add(where + "the sub-block " + hex16(kept[i].address) + "-" + hex16(stated - 1) +
                                  " runs past the end of its block at " + hex16(block.end - 1) + "; it ends there");
                }
                end = std::min(end, stated);
            }
            end = std::min(end, next);
            const block_kind kind = sub.kind.value_or(block.block->kind);
            subs_.push_back({kept[i].address, end, &sub, block.block->kind == block_kind::ignore ? block_kind::ignore : kind});
        }
    }

    // The kind of every byte, and where a declared region starts.
    void declare_blocks() {
        std::vector<int> kind(ADDRESS_SPACE, NOT_DECLARED);
        std::vector<bool> starts(ADDRESS_SPACE, false);
        for (const laid_block& block : laid_) {
            std::fill(kind.begin() + block.first, kind.begin() + block.end, static_cast<int>(block.block->kind));
            starts[block.first] = true;
        }
        for (size_t i = 0; i < subs_.size(); ++i) {
            const laid_sub_block& sub = subs_[i];
            std::fill(kind.begin() + sub.first, kind.begin() + sub.end, static_cast<int>(sub.kind));
            starts[sub.first] = true;
            // The block's own kind goes on after a sub-block that ends early.
            const std::optional<size_t> holding = block_holding(sub.first);
            const bool followed = i + 1 < subs_.size() && subs_[i + 1].first == sub.end;
            if (holding && sub.end < laid_[*holding].end && !followed) {
                std::fill(kind.begin() + sub.end, kind.begin() + next_start(sub.end, laid_[*holding].end),
                          static_cast<int>(laid_[*holding].block->kind));
                starts[sub.end] = true;
            }
            if (sub.kind == block_kind::ignore) continue;
            add_statements(sub);
        }
        for (uint32_t address = 0; address < ADDRESS_SPACE;) {
            if (kind[address] == NOT_DECLARED || kind[address] == static_cast<int>(block_kind::ignore) ||
                !image_.loaded(address)) {
                ++address;
                continue;
            }
            uint32_t end = address + 1;
            while (end < ADDRESS_SPACE && kind[end] == kind[address] && !starts[end] && image_.loaded(end)) ++end;
            plan_.blocks.push_back({static_cast<uint16_t>(address), end - address, static_cast<block_kind>(kind[address])});
            address = end;
        }
        for (uint32_t address = 0; address < ADDRESS_SPACE; ++address) {
            if (starts[address] && image_.loaded(address)) plan_.line_starts.push_back(static_cast<uint16_t>(address));
        }
    }

    // The first sub-block start in (from, end), or end.
    uint32_t next_start(uint32_t from, uint32_t end) const {
        const auto next = std::upper_bound(subs_.begin(), subs_.end(), from,
                                           [](uint32_t a, const laid_sub_block& s) { return a < s.first; });
        return next == subs_.end() ? end : std::min(end, next->first);
    }

    void add_statements(const laid_sub_block& sub) {
        for (data_statement& statement :
             statements_of(sub.sub->lengths, statement_letter(sub.kind), sub.first, sub.end - sub.first)) {
            bool loaded = true;
            for (uint32_t at = statement.address; at < statement.address + statement.length && loaded; ++at) {
                loaded = image_.loaded(at);
            }
            if (loaded) plan_.statements.push_back(std::move(statement));
        }
    }

    void read_settings() {
        namespace d = control_directive;
        std::vector<uint16_t> jump_tables;
        for (const control_setting& setting : file_.settings) {
            const size_t line = setting.place.line;
            if (setting.name == d::ENTRY) {
                need_loaded(setting.address, line, "the entry");
                plan_.entries.push_back(setting.address);
            } else if (setting.name == d::EXECUTED) {
                need_loaded(setting.address, line, "the executed address");
                plan_.executed.push_back(setting.address);
            } else if (setting.name == d::INLINE) {
                read_inline_rule(setting);
            } else if (setting.name == d::EXECUTION_MAP) {
                const std::filesystem::path map(setting.value);
                const std::filesystem::path folder =
                    std::filesystem::path(file_.file_name).parent_path();
                plan_.execution_maps.push_back(
                    map.is_absolute() || folder.empty() ? map.string() : (folder / map).string());
            } else if (setting.name == d::DISPATCH) {
                try {
                    plan_.dispatch_rules.push_back(parse_dispatch_rule(
                        "dispatch", hex16(setting.address) + ":" + setting.value));
                } catch (const usage_error& e) {
                    fail(line, std::string("@ ") + e.what());
                }
            } else if (setting.name == d::BANK_CALL) {
                std::string error;
                std::optional<bank_helper> helper = parse_bank_call_form(setting.value, error);
                if (!helper) fail(line, "@ bank-call=" + quoted_user_text(setting.value) + ": " + error);
                helper->routine = setting.address;
                helper->bank = setting.bank;
                helper->user = true;
                plan_.bank_calls.push_back(*helper);
            } else if (setting.name == d::DECLARED) {
                read_recorded_block(setting);
            } else if (setting.name == d::NO_GUESS) {
                plan_.no_guess = true;
            } else if (setting.name == d::DATA_LABELS) {
                plan_.data_labels = true;
            } else if (setting.name == d::JUMP_TABLE) {
                jump_tables.push_back(setting.address);
            }
        }
        std::sort(jump_tables.begin(), jump_tables.end());
        for (declared_block& block : plan_.blocks) {
            if (block.kind == block_kind::words &&
                std::binary_search(jump_tables.begin(), jump_tables.end(), block.first)) {
                block.code_targets = true;
            }
        }
    }

    void read_inline_rule(const control_setting& setting) {
        // A rule is a short word; anything longer is not one.
        if (setting.value.size() > MAX_RULE_LENGTH || setting.value.find_first_of(" \t") != std::string::npos) {
            fail(setting.place.line, "@ inline: " + quoted_user_text(setting.value) +
                                         " is not a rule (a count, until=BYTE, nul, bit7 or word)");
        }
        try {
            plan_.inline_rules.push_back(parse_inline_rule("inline", hex16(setting.address) + ":" + setting.value));
        } catch (const usage_error& e) {
            fail(setting.place.line, std::string("@ ") + e.what());
        }
    }

    // "@ ADDR declared=KIND,LENGTH", in order and apart.
    void read_recorded_block(const control_setting& setting) {
        const size_t comma = setting.value.find(',');
        const std::optional<block_kind> kind =
            setting.value.size() > 1 && comma == 1 ? block_kind_of(setting.value[0]) : std::nullopt;
        const std::optional<uint32_t> length =
            comma == 1 ? parse_number(std::string_view(setting.value).substr(2)) : std::nullopt;
        const size_t line = setting.place.line;
        if (!kind || *kind == block_kind::ignore || !length || *length == 0 ||
            setting.address + *length > ADDRESS_SPACE) {
            fail(line, "@ declared takes a block letter and a length, as declared=b,16");
        }
        need_loaded(setting.address, line, "the declared block at");
        std::vector<declared_block>& recorded = plan_.recorded_blocks;
        if (!recorded.empty() && recorded.back().first + recorded.back().length > setting.address) {
            fail(line, "the declared block at " + hex16(setting.address) +
                           " is out of order or overlaps the one before");
        }
        recorded.push_back({setting.address, *length, *kind});
    }

    // One past the last loaded byte of [first, end).
    uint32_t loaded_end(uint32_t first, uint32_t end) const {
        while (end > first && !image_.loaded(end - 1)) --end;
        return end;
    }

    void heading(uint32_t address, std::string&& text, comment_kind kind, bool closing = false) {
        if (!image_.loaded(address) && !closing) return;
        plan_.headings.push_back({address, std::move(text), closing, kind});
    }

    // Above each block: its title, description and registers; after it its
    // end comments; N comments above their lines; instruction comments of
    // sub-blocks and M directives between the labels and the line.
    void place_comments() {
        described_.resize(laid_.size());
        registers_.resize(laid_.size());
        pending_.reserve(laid_.size());
        for (const laid_block& block : laid_) {
            if (block.block->kind == block_kind::ignore || !any_loaded(block.first, block.end)) continue;
            const uint32_t shown = image_.loaded(block.first) ? block.first : *image_.next_loaded(block.first);
            entry_header header = header_of(block.block->text);
            for (std::string& text : header.title) heading(shown, std::move(text), comment_kind::title);
            pending_.push_back({shown, &block, std::move(header)});
        }
        std::vector<expanded_item> comments = expansion_.comments;
        std::stable_sort(comments.begin(), comments.end(),
                         [](const expanded_item& a, const expanded_item& b) { return a.address < b.address; });
        for (const expanded_item& item : comments) {
            const control_comment& comment = file_.comments[item.index];
            if (comment.letter == 'D' || comment.letter == 'R') add_block_comment(item, comment);
            if (comment.letter == 'N') n_addresses_.push_back(item.address);
        }
        for (pending_header& pending : pending_) {
            const size_t index = static_cast<size_t>(pending.block - laid_.data());
            for (std::string& text : pending.header.description) heading(pending.shown, std::move(text), comment_kind::description);
            for (std::string& text : described_[index]) heading(pending.shown, std::move(text), comment_kind::description);
            for (std::string& text : pending.header.registers) heading(pending.shown, std::move(text), comment_kind::registers);
            for (std::string& text : registers_[index]) heading(pending.shown, std::move(text), comment_kind::registers);
            for (std::string& text : pending.header.start) heading(pending.shown, std::move(text), comment_kind::comment);
        }
        for (const expanded_item& item : comments) {
            const control_comment& comment = file_.comments[item.index];
            if (comment.letter == 'N') {
                for (std::string& text : paragraphs_of(comment.text)) heading(item.address, std::move(text), comment_kind::comment);
            } else if (comment.letter == 'E') {
                add_end_comment(item, comment);
            } else if (comment.letter == 'M') {
                add_multi_line_comment(item, comment);
            }
        }
        for (const laid_sub_block& sub : subs_) {
            std::string text = instruction_comment_of(sub.sub->comment);
            if (!text.empty() && image_.loaded(sub.first)) {
                plan_.line_comments.push_back({sub.first, std::move(text), false, comment_kind::instructions,
                                               sub.end - sub.first});
            }
        }
        const auto by_place = [](const placed_comment& a, const placed_comment& b) { return a.address < b.address; };
        // A block's end comments come before the next block's title.
        const auto by_place_ends_first = [](const placed_comment& a, const placed_comment& b) {
            return a.address != b.address ? a.address < b.address : a.closing && !b.closing;
        };
        // Most files come in address order, and then the comments do too:
        // a look costs less than moving every text.
        if (!std::is_sorted(plan_.headings.begin(), plan_.headings.end(), by_place_ends_first)) {
            std::stable_sort(plan_.headings.begin(), plan_.headings.end(), by_place_ends_first);
        }
        if (!std::is_sorted(plan_.line_comments.begin(), plan_.line_comments.end(), by_place)) {
            std::stable_sort(plan_.line_comments.begin(), plan_.line_comments.end(), by_place);
        }
    }

    void add_block_comment(const expanded_item& item, const control_comment& comment) {
        const std::optional<size_t> holding = block_holding(item.address);
        if (!holding || laid_[*holding].first != item.address) {
            stray_.add(at_line(comment.place.line, item.copied_by) + std::string(1, comment.letter) + " " +
                       hex16(item.address) + ": no block starts at this address; shown above its line");
            for (std::string& text : paragraphs_of(comment.text)) heading(item.address, std::move(text), comment_kind::comment);
            return;
        }
        std::vector<std::string>& into = comment.letter == 'D' ? described_[*holding] : registers_[*holding];
        for (std::string& text : comment.letter == 'D' ? paragraphs_of(comment.text) : registers_of(comment.text)) {
            into.push_back(std::move(text));
        }
    }

    void add_end_comment(const expanded_item& item, const control_comment& comment) {
        const std::optional<size_t> holding = block_holding(item.address);
        if (!holding || laid_[*holding].first != item.address) {
            stray_.add(at_line(comment.place.line, item.copied_by) + "E " + hex16(item.address) +
                       ": no block starts at this address; shown above its line");
            for (std::string& text : paragraphs_of(comment.text)) heading(item.address, std::move(text), comment_kind::comment);
            return;
        }
        const laid_block& block = laid_[*holding];
        if (!any_loaded(block.first, block.end)) return;
        const uint32_t end = loaded_end(block.first, block.end);
        for (std::string& text : paragraphs_of(comment.text)) heading(end, std::move(text), comment_kind::end, true);
    }

    // Without a length, up to the next N comment or the block's end.
    void add_multi_line_comment(const expanded_item& item, const control_comment& comment) {
        std::string text = instruction_comment_of(comment.text);
        if (!image_.loaded(item.address) || text.empty()) return;
        uint32_t end = ADDRESS_SPACE;
        if (const std::optional<size_t> holding = block_holding(item.address)) end = laid_[*holding].end;
        if (comment.length) {
            end = std::min(end, item.address + *comment.length);
        } else {
            const auto after = std::upper_bound(n_addresses_.begin(), n_addresses_.end(), item.address);
            if (after != n_addresses_.end()) end = std::min<uint32_t>(end, *after);
        }
        plan_.line_comments.push_back({item.address, std::move(text), false, comment_kind::instructions,
                                       end - item.address, comment.each_instruction});
    }

    void read_labels() {
        for (const control_label& label : file_.labels) {
            if (!label.name.empty()) plan_.labels.push_back({label.name, label.address});
            if (label.name.empty() && !label.entry_point) plan_.unnamed.push_back(label.address);
            if (label.entry_point && image_.loaded(label.address)) plan_.entries.push_back(label.address);
        }
        std::sort(plan_.unnamed.begin(), plan_.unnamed.end());
    }

    void tell(const clash_count& clash, const char* more) {
        if (clash.count == 0) return;
        std::string message = clash.first;
        if (clash.count > 1) message += " (and " + std::to_string(clash.count - 1) + " " + more + ")";
        plan_.warnings.push_back(std::move(message));
    }

    void tell_clashes() {
        plan_.warnings.insert(plan_.warnings.begin(), file_.warnings.begin(), file_.warnings.end());
        tell(duplicate_blocks_, "more blocks at an address taken");
        tell(overlaps_, "more sub-blocks that overlap");
        tell(overruns_, "more sub-blocks that run past their block");
        tell(orphans_, "more sub-blocks before every block");
        tell(stray_, "more comments where no block starts");
        tell(outside_, "more blocks outside the image");
    }

    struct pending_header {
        uint32_t shown;
        const laid_block* block;
        entry_header header;
    };

    const control_file& file_;
    const memory_image& image_;
    control_expansion expansion_;
    std::vector<laid_block> laid_;
    std::vector<size_t> block_copied_by_;
    std::vector<laid_sub_block> subs_;
    std::vector<pending_header> pending_;
    std::vector<uint32_t> n_addresses_;  // of N comments, ascending
    std::vector<std::vector<std::string>> described_;  // by index into laid_
    std::vector<std::vector<std::string>> registers_;
    clash_count duplicate_blocks_, overlaps_, overruns_, orphans_, stray_, outside_;
    control_plan plan_;
};

bool is_table(const code_map& map, uint16_t first) {
    return std::binary_search(map.tables.begin(), map.tables.end(), first);
}

}  // namespace

char statement_letter(block_kind kind) {
    switch (kind) {
        case block_kind::code:
            return 'C';
        case block_kind::text:
            return 'T';
        case block_kind::zeros:
            return 'S';
        case block_kind::words:
            return 'W';
        default:
            return 'B';
    }
}

void add_to_request(const control_plan& plan, const std::vector<uint16_t>& executed,
                    analysis_request& request) {
    // A root given twice (by the input and by a control file written from
    // its analysis) is traced once.
    const auto add_new = [](std::vector<uint16_t>& to, const std::vector<uint16_t>& from) {
        std::vector<bool> present(ADDRESS_SPACE, false);
        for (const uint16_t address : to) present[address] = true;
        for (const uint16_t address : from) {
            if (present[address]) continue;
            present[address] = true;
            to.push_back(address);
        }
    };
    add_new(request.entries, plan.entries);
    add_new(request.executed, plan.executed);
    add_new(request.executed, executed);
    request.inline_rules.insert(request.inline_rules.end(), plan.inline_rules.begin(),
                                plan.inline_rules.end());
    request.dispatch_rules.insert(request.dispatch_rules.end(), plan.dispatch_rules.begin(),
                                  plan.dispatch_rules.end());
    if (plan.no_guess) request.guess = false;
    if (plan.data_labels) request.data_labels = true;
}

bool agrees_with(const std::vector<declared_block>& blocks, const code_map& map) {
    for (const declared_block& block : blocks) {
        const uint32_t end = block.first + block.length;
        const auto all = [&](std::initializer_list<byte_role> roles) {
            for (uint32_t at = block.first; at < end; ++at) {
                if (std::find(roles.begin(), roles.end(), map.roles[at]) == roles.end()) return false;
            }
            return true;
        };
        switch (block.kind) {
            case block_kind::code:
                // Code may start with the end of an instruction that wraps past
                // 0xffff.
                if (map.roles[block.first] == byte_role::data || map.roles[block.first] == byte_role::word ||
                    map.roles[block.first] == byte_role::inline_data) {
                    return false;
                }
                break;
            case block_kind::words:
                if ((block.code_targets && !is_table(map, block.first)) || block.length % 2 != 0 ||
                    !all({byte_role::word})) {
                    return false;
                }
                break;
            default:
                // In-line data is written as data sub-blocks of its code.
                if (!all({byte_role::data, byte_role::inline_data})) return false;
                break;
        }
    }
    return true;
}

std::vector<declared_block> with_declared_blocks(const std::vector<declared_block>& fixed,
                                                 const std::vector<declared_block>& declared) {
    std::vector<bool> taken(ADDRESS_SPACE, false);
    for (const declared_block& block : declared) {
        for (uint32_t at = block.first; at < block.first + block.length; ++at) taken[at] = true;
    }
    std::vector<declared_block> blocks = declared;
    for (const declared_block& block : fixed) {
        bool overlaps = false;
        for (uint32_t at = block.first; at < block.first + block.length; ++at) {
            overlaps = overlaps || taken[at];
        }
        if (!overlaps) blocks.push_back(block);
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const declared_block& a, const declared_block& b) {
                         return a.first < b.first;
                     });
    return blocks;
}

control_plan plan_control_file(const control_file& file, const memory_image& image) {
    return planner(file, image).plan();
}

}  // namespace dir80_host
