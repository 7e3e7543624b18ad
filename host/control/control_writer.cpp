// SPDX-License-Identifier: MIT
#include "control/control_writer.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <unordered_set>

#include "analysis/bank_helpers.h"
#include "analysis/code_labels.h"
#include "analysis/dispatch_rules.h"
#include "analysis/inline_rules.h"
#include "control/block_letters.h"
#include "control/control_lines.h"
#include "control/control_places.h"
#include "symbols/assembler_names.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

// Equal bytes in a row that the listing shows as one fill line.
constexpr uint32_t MIN_FILL_RUN = 16;

// What an added line is, which orders the lines added at one address.
enum class added_kind : uint8_t { block, start, org, setting, label, nowarn, sub_block };

struct added_line {
    uint32_t address;
    added_kind kind;
    std::string text;
};

using out_line = placed_line;

enum class run_class { code, words, data };

run_class class_of(byte_role role) {
    switch (role) {
        case byte_role::word:
            return run_class::words;
        case byte_role::data:
            return run_class::data;
        default:
            return run_class::code;
    }
}

class control_writer {
public:
    explicit control_writer(const analysis_record& record)
        : record_(record), file_(record.file), map_(record.map), image_(record.image) {}

    std::string write() {
        full_ = !file_ || file_->blocks.empty();
        return join(lines());
    }

    std::vector<placed_line> lines() {
        full_ = !file_ || file_->blocks.empty();
        if (file_) scan_file();
        find_said();
        lay_out_regions();
        add_region_marks();
        add_settings();
        add_jump_tables();
        add_labels();
        add_nowarns();
        // The file's lines once every addition is known, which they make room for.
        if (file_) {
            add_file_lines();
        } else if (record_.header) {
            lines_.push_back({{0, 0}, 0, 0,
                              std::string(ANALYSIS_HEADER) +
                                  ": the analysis as a control file, for dir80\n"
                                  "; (--ctl) and SkoolKit (sna2skool.py). Edit it to correct the analysis.\n"});
        }
        place_additions();
        return std::move(lines_);
    }

private:
    void add_file_lines() {
        // Room for the lines added too, so that the list is never copied.
        lines_.reserve(lines_.size() + file_->blocks.size() + file_->sub_blocks.size() +
                       file_->comments.size() + file_->loops.size() + file_->labels.size() +
                       file_->settings.size() + file_->kept.size() + file_->notes.size() +
                       added_.size());
        for (const control_block& item : file_->blocks) {
            add_file_line(item, item.raw.empty() ? block_line(item) : std::string(), continuation_lines(item.text));
        }
        for (const control_sub_block& item : file_->sub_blocks) {
            add_file_line(item, item.raw.empty() ? sub_block_line(item) : std::string(),
                          continuation_lines(item.comment));
        }
        for (const control_comment& item : file_->comments) {
            add_file_line(item, item.raw.empty() ? comment_line(item) : std::string(), continuation_lines(item.text));
        }
        for (const control_loop& item : file_->loops) add_file_line(item, {}, {});
        for (const control_label& item : file_->labels) {
            add_file_line(item, item.raw.empty() ? label_line(item) : std::string(), {});
        }
        for (const control_setting& item : file_->settings) {
            add_file_line(item, item.raw.empty() ? setting_line(item) : std::string(), {});
        }
        for (const control_kept& item : file_->kept) add_file_line(item, {}, {});
        for (const control_note& item : file_->notes) add_file_line(item, {}, {});
    }

    // What the file already holds, which the writer does not add again.
    void scan_file() {
        for (const control_block& item : file_->blocks) {
            starts_.set(item.address, block_letter(item.kind));
        }
        for (const control_label& item : file_->labels) {
            if (item.entry_point) entry_points_.insert(item.address);
        }
        for (const control_kept& item : file_->kept) {
            if (item.letter == '@') kept_names_.insert(key(item.name, item.address));
            if (item.letter == '@' && item.name == "start") has_start_ = true;
        }
    }

    static uint64_t key(const std::string& name, uint32_t address) {
        return std::hash<std::string>()(name) * ADDRESS_SPACE + address;
    }

    // A line of the file: as it stands, or made afresh where an edit changed
    // it; then its . and : lines.
    void add_file_line(const control_line& item, std::string made, std::string more) {
        if (item.raw.empty()) {
            lines_.push_back({item.place, 1, 0, made + more, nullptr});
        } else {
            lines_.push_back({item.place, 1, 0, std::move(more), &item.raw});
        }
    }

    // Where the file declares what the bytes are: the rest is the
    // analysis's to lay out.
    void find_said() {
        said_.assign(ADDRESS_SPACE, false);
        if (!record_.read) return;
        for (const declared_block& block : record_.read->blocks) {
            std::fill(said_.begin() + block.first, said_.begin() + block.first + block.length, true);
        }
    }

    void add(uint32_t address, added_kind kind, std::string text) {
        added_.push_back({address, kind, std::move(text)});
    }

    void new_block(uint32_t address, char letter) {
        add(address, added_kind::block, std::string(1, letter) + " " + at_text(address) + '\n');
        starts_.set(address, letter);
    }

    std::vector<bool> split_points() const {
        std::vector<bool> splits(ADDRESS_SPACE, false);
        for (const symbol& label : labels_by_address(record_.user, record_.labels)) {
            if (is_assembler_name(label.name)) splits[label.address] = true;
        }
        for (const address_note& note : map_.notes) splits[note.address] = true;
        return splits;
    }

    // Each loaded region, and in it each run of bytes the file says nothing
    // about: code runs as c blocks (split where a call goes) with their
    // in-line data as B sub-blocks, tables as w blocks; without a file, data
    // too, as b blocks and runs of one value as s blocks.
    void lay_out_regions() {
        if (!full_) {
            lay_out_declared_code();
            return;
        }
        std::vector<bool> called(ADDRESS_SPACE, false);
        for (const code_reference& reference : map_.code_references) {
            if (reference.call) called[reference.target] = true;
        }
        std::vector<bool> table_start(ADDRESS_SPACE, false);
        for (const uint16_t table : map_.tables) table_start[table] = true;
        const std::vector<bool> splits = split_points();
        char current = 0;  // the letter of the block this layout started, 0 for none
        uint32_t sub_start = 0;
        bool in_sub = false;
        const auto end_sub = [&](uint32_t at) {
            if (in_sub) add(sub_start, added_kind::sub_block, "B " + at_text(sub_start) + "," + std::to_string(at - sub_start) + '\n');
            in_sub = false;
        };
        for (uint32_t address = 0; address < ADDRESS_SPACE; ++address) {
            if (!image_.loaded(address) || said_[address]) {
                end_sub(address);
                current = 0;
                continue;
            }
            const byte_role role = map_.roles[address];
            const run_class cls = class_of(role);
            if (cls == run_class::code) {
                if (current != 'c' || (called[address] && role == byte_role::instruction_start)) {
                    end_sub(address);
                    new_block(address, 'c');
                    current = 'c';
                }
                const bool data_inside = role == byte_role::inline_data;
                if (data_inside && !in_sub) {
                    in_sub = true;
                    sub_start = address;
                } else if (!data_inside) {
                    end_sub(address);
                }
                continue;
            }
            end_sub(address);
            if (cls == run_class::words) {
                if (current != 'w' || table_start[address]) {
                    new_block(address, 'w');
                    current = 'w';
                }
                continue;
            }
            address = lay_out_data(address, splits, current) - 1;
        }
        end_sub(ADDRESS_SPACE);
    }

    // Where the file declares code, the bytes that a call or restart takes
    // as in-line data are data sub-blocks, so
    // that SkoolKit does not read them as instructions. The file's blocks
    // stay as they are: blocks added where it said nothing would be roots
    // of their own when it is read back, and change the analysis.
    void lay_out_declared_code() {
        for (const declared_block& block : record_.read->blocks) {
            if (block.kind != block_kind::code) continue;
            const uint32_t end = block.first + block.length;
            for (uint32_t at = block.first; at < end;) {
                const byte_role role = map_.roles[at];
                if (role != byte_role::inline_data) {
                    ++at;
                    continue;
                }
                uint32_t run = at + 1;
                while (run < end && map_.roles[run] == role) ++run;
                add(at, added_kind::sub_block, "B " + at_text(at) + "," + std::to_string(run - at) + '\n');
                at = run;
            }
        }
    }

    // The data run from address, cut where a label or note stands (the
    // listing breaks its lines there too): runs of MIN_FILL_RUN equal bytes
    // as s blocks, the rest as b blocks. Returns the run's end.
    uint32_t lay_out_data(uint32_t address, const std::vector<bool>& splits, char& current) {
        uint32_t end = address + 1;
        while (end < ADDRESS_SPACE && image_.loaded(end) && !said_[end] && map_.roles[end] == byte_role::data &&
               !splits[end]) {
            ++end;
        }
        uint32_t at = address;
        while (at < end) {
            const uint8_t value = image_.byte(static_cast<uint16_t>(at));
            uint32_t run = at + 1;
            while (run < end && image_.byte(static_cast<uint16_t>(run)) == value) ++run;
            if (run - at >= MIN_FILL_RUN) {
                new_block(at, 's');
                current = 's';
                at = run;
                continue;
            }
            if (current != 'b') {
                new_block(at, 'b');
                current = 'b';
            } else if (at == address) {
                // A label inside data: SkoolKit starts a statement there too.
                add(at, added_kind::sub_block, "B " + at_text(at) + '\n');
            }
            uint32_t next = run;
            while (next < end) {
                const uint8_t v = image_.byte(static_cast<uint16_t>(next));
                uint32_t r = next + 1;
                while (r < end && image_.byte(static_cast<uint16_t>(r)) == v) ++r;
                if (r - next >= MIN_FILL_RUN) break;
                next = r;
            }
            at = next;
        }
        return end;
    }

    // The letter of the block in force at address, 0 where none is.
    char letter_at(uint32_t address) const { return starts_.in_force(address); }

    // @ start at the first block, @ org at each region's first, an i block
    // where each region ends: the bytes outside are no part of the image.
    void add_region_marks() {
        bool first = true;
        for (std::optional<uint32_t> region = image_.next_loaded(0); region;) {
            const uint32_t start = *region;
            uint32_t end = start;
            while (end < ADDRESS_SPACE && image_.loaded(end)) ++end;
            if (starts_.at(start) == 0) {
                const char holding = letter_at(start);
                if (holding != 0 && holding != 'i') new_block(start, holding);
            }
            if (starts_.at(start) != 0 && letter_at(start) != 'i') {
                if (first && !has_start_) add(start, added_kind::start, "@ " + at_text(start) + " start\n");
                if (kept_names_.count(key("org", start)) == 0) {
                    add(start, added_kind::org, "@ " + at_text(start) + " org\n");
                }
                first = false;
            }
            if (end < ADDRESS_SPACE) {
                const char holding = letter_at(end);
                if (holding != 0 && holding != 'i') new_block(end, 'i');
            }
            region = end < ADDRESS_SPACE ? image_.next_loaded(end) : std::nullopt;
        }
    }

    uint32_t first_block() const {
        const std::optional<uint32_t> first = image_.next_loaded(0);
        return starts_.first_from(first.value_or(0)).value_or(first.value_or(0));
    }

    bool file_has_setting(std::string_view name, uint32_t address, const std::string& value,
                          bool anywhere) const {
        if (!file_) return false;
        for (const control_setting& setting : file_->settings) {
            if (setting.name == name && (anywhere || (setting.address == address && setting.value == value))) {
                return true;
            }
        }
        return false;
    }

    void add_setting(uint32_t address, std::string_view name, const std::string& value = {},
                     std::optional<bank_id> bank = std::nullopt) {
        namespace d = control_directive;
        const bool anywhere = name == d::NO_GUESS || name == d::DATA_LABELS;
        if (file_has_setting(name, address, value, anywhere)) return;
        add(address, added_kind::setting,
            "@ " + address_text(address, bank.value_or(record_.bank)) + " " + std::string(name) +
                (value.empty() ? "" : "=" + value) + '\n');
    }

    void add_settings() {
        namespace d = control_directive;
        const analysis_request& request = record_.request;
        const uint32_t first = first_block();
        if (record_.settings) add_run_settings(request, first);
        std::vector<bool> written(ADDRESS_SPACE, false);
        for (const uint16_t entry : request.entries) {
            if (written[entry] || entry_points_.count(entry) != 0) continue;
            written[entry] = true;
            add_setting(entry, d::ENTRY);
        }
        std::fill(written.begin(), written.end(), false);
        for (const uint16_t executed : request.executed) {
            if (written[executed]) continue;
            written[executed] = true;
            add_setting(executed, d::EXECUTED);
        }
    }

    // What holds for the whole run: written once, in a banked program's
    // fixed part.
    void add_run_settings(const analysis_request& request, uint32_t first) {
        namespace d = control_directive;
        if (!request.guess) add_setting(first, d::NO_GUESS);
        if (request.data_labels) add_setting(first, d::DATA_LABELS);
        for (const inline_rule& rule : request.inline_rules) {
            if (!record_.skipped_rule || !record_.skipped_rule(rule)) {
                add_setting(rule.target, d::INLINE, inline_rule_text(rule));
            }
        }
        for (const dispatch_rule& rule : request.dispatch_rules) {
            add_setting(rule.routine, d::DISPATCH, dispatch_rule_text(rule));
        }
        if (!request.banks) return;
        for (const bank_helper& helper : request.banks->helpers) {
            if (helper.user) add_setting(helper.routine, d::BANK_CALL, bank_call_form_text(helper), helper.bank);
        }
    }

    std::string at_text(uint32_t address) const { return address_text(address, record_.bank); }

    // Tables the analysis found are code addresses: a w block says words,
    // this says what they mean.
    void add_jump_tables() {
        for (const uint16_t table : map_.tables) {
            if (starts_.at(table) != 'w') continue;
            add_setting(table, control_directive::JUMP_TABLE);
        }
    }

    // Each name once: those the file gives stand, the run's others are added.
    void add_labels() {
        labelled_.assign(ADDRESS_SPACE, false);
        std::unordered_set<std::string_view> named;
        if (file_) {
            named.reserve(file_->labels.size());
            for (const control_label& label : file_->labels) {
                if (label.name.empty()) continue;
                named.insert(label.name);
                labelled_[label.address] = true;
            }
        }
        const std::vector<symbol> labels = labels_by_address(record_.user, record_.labels);
        for (const symbol& label : labels) {
            if (!named.insert(label.name).second) continue;
            labelled_[label.address] = true;
            add(label.address, added_kind::label,
                "@ " + at_text(label.address) + " label=" + label.name + '\n');
        }
    }

    // skool2asm warns where an operand names a place of the image that has
    // no label, or where a load's operand becomes a routine's label.
    void add_nowarns() {
        std::vector<bool> done(ADDRESS_SPACE, false);
        for (const cross_reference& reference : map_.cross_references) {
            if (done[reference.from] || !image_.loaded(reference.target)) continue;
            const bool named = labelled_[reference.target];
            const bool routine = map_.roles[reference.target] == byte_role::instruction_start;
            const bool load = reference.kind == reference_kind::load || reference.kind == reference_kind::access;
            if (named && !(load && routine)) continue;
            if (kept_names_.count(key("nowarn", reference.from)) != 0) continue;
            done[reference.from] = true;
            add(reference.from, added_kind::nowarn, "@ " + at_text(reference.from) + " nowarn\n");
        }
    }

    void place_additions() {
        std::stable_sort(added_.begin(), added_.end(), [](const added_line& a, const added_line& b) {
            return std::tie(a.address, a.kind) < std::tie(b.address, b.kind);
        });
        std::optional<line_placer> placer;
        if (file_) placer.emplace(*file_);
        for (size_t i = 0; i < added_.size(); ++i) {
            const file_place anchor = placer ? placer->after(added_[i].address) : file_place{0, 0};
            lines_.push_back({anchor, 2, i, std::move(added_[i].text)});
        }
    }

    const analysis_record& record_;
    const control_file* file_;
    const code_map& map_;
    const memory_image& image_;
    std::vector<out_line> lines_;
    std::vector<added_line> added_;
    std::vector<bool> said_;
    block_letters starts_;  // every block's letter by address, the file's and the added
    std::unordered_set<uint32_t> entry_points_;
    std::unordered_set<uint64_t> kept_names_;
    std::vector<bool> labelled_;  // by address: a label the file gives or the writer adds
    bool has_start_ = false;
    bool full_ = true;  // every loaded byte gets a block: no file, or one without blocks
};

}  // namespace

std::vector<placed_line> control_file_lines(const analysis_record& record) {
    return control_writer(record).lines();
}

std::string join(std::vector<placed_line> lines) {
    // The lines are ordered by index, so that their texts never move: by
    // the file's line first, counted out in one pass, then the few that
    // share a line among each other.
    size_t last_line = 0;
    for (const placed_line& line : lines) last_line = std::max(last_line, line.place.line);
    std::vector<uint32_t> first_of_line(last_line + 2, 0);
    for (const placed_line& line : lines) ++first_of_line[line.place.line + 1];
    for (size_t i = 1; i < first_of_line.size(); ++i) first_of_line[i] += first_of_line[i - 1];
    std::vector<uint32_t> order(lines.size());
    {
        std::vector<uint32_t> next = first_of_line;
        for (uint32_t i = 0; i < lines.size(); ++i) order[next[lines[i].place.line]++] = i;
    }
    for (size_t line = 0; line + 1 < first_of_line.size(); ++line) {
        const auto first = order.begin() + first_of_line[line];
        const auto end = order.begin() + first_of_line[line + 1];
        if (end - first < 2) continue;
        std::stable_sort(first, end, [&](uint32_t i, uint32_t j) {
            const placed_line& a = lines[i];
            const placed_line& b = lines[j];
            return std::tie(a.place.rank, a.phase, a.seq) < std::tie(b.place.rank, b.phase, b.seq);
        });
    }
    size_t size = 0;
    for (const placed_line& line : lines) size += line.text.size() + (line.raw ? line.raw->size() + 1 : 0);
    // Copied straight into a text of the size they make.
    std::string out(size, '\n');
    char* at = out.data();
    for (const uint32_t i : order) {
        if (const std::string_view* raw = lines[i].raw) {
            at = std::copy(raw->begin(), raw->end(), at) + 1;  // and its line break
        }
        at = std::copy(lines[i].text.begin(), lines[i].text.end(), at);
    }
    return out;
}

std::string write_control_file(const analysis_record& record) {
    return control_writer(record).write();
}

bool written_from_analysis(const control_file& file) {
    return std::any_of(file.notes.begin(), file.notes.end(), [](const control_note& note) {
        return note.raw.compare(0, ANALYSIS_HEADER.size(), ANALYSIS_HEADER) == 0;
    });
}

}  // namespace dir80_host
