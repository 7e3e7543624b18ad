// SPDX-License-Identifier: MIT
#include "control/control_writer.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "analysis/code_labels.h"
#include "analysis/dispatch_rules.h"
#include "analysis/inline_rules.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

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

std::string address_text(uint32_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", address & 0xffff);
    return text;
}

// A comment of dots alone gets one more, which the reader takes off.
std::string instruction_comment(const std::string& text) {
    if (!text.empty() && text.find_first_not_of('.') == std::string::npos) return "." + text;
    return text;
}

struct written_block {
    uint32_t address;
    char letter;
    std::string title;
    std::vector<std::string> description;
    std::vector<std::string> registers;
    std::vector<std::string> end_comments;
};

// A line that belongs at an address inside the blocks: a label, a comment.
struct address_line {
    uint32_t address;
    std::string text;
};

class control_writer {
public:
    explicit control_writer(const analysis_record& record) : record_(record) {}

    std::string write() {
        write_settings();
        lay_out_blocks();
        carry_block_comments();
        gather_labels();
        gather_comments();
        std::stable_sort(
            lines_.begin(), lines_.end(),
            [](const address_line& a, const address_line& b) { return a.address < b.address; });
        size_t next_line = 0;
        for (const written_block& block : blocks_) {
            for (; next_line < lines_.size() && lines_[next_line].address < block.address;
                 ++next_line) {
                out_ += lines_[next_line].text;
            }
            out_ += std::string(1, block.letter) + " " + address_text(block.address);
            if (!block.title.empty()) out_ += " " + block.title;
            out_ += '\n';
            for (const std::string& text : block.description)
                out_ += "D " + address_text(block.address) + " " + text + '\n';
            for (const std::string& text : block.registers)
                out_ += "R " + address_text(block.address) + " " + text + '\n';
            for (const std::string& text : block.end_comments)
                out_ += "E " + address_text(block.address) + " " + text + '\n';
        }
        for (; next_line < lines_.size(); ++next_line) out_ += lines_[next_line].text;
        return out_;
    }

private:
    void write_settings() {
        const analysis_request& request = record_.request;
        out_ += "; Written by dir80 --write-ctl: the analysis as a control file. Read it back\n";
        out_ += "; with --ctl, edit it to correct the analysis.\n";
        if (!request.guess) out_ += "@ $0000 no-guess\n";
        if (request.data_labels) out_ += "@ $0000 data-labels\n";
        std::vector<bool> written(ADDRESS_SPACE, false);
        for (const uint16_t entry : request.entries) {
            if (written[entry]) continue;
            written[entry] = true;
            out_ += "@ " + address_text(entry) + " entry\n";
        }
        for (const declared_block& block : record_.declared) {
            out_ += "@ " + address_text(block.first) + " declared=" + block_letter(block.kind) +
                    "," + std::to_string(block.length) + '\n';
        }
        for (const inline_rule& rule : request.inline_rules) {
            out_ += "@ " + address_text(rule.target) + " inline=" + inline_rule_text(rule) + '\n';
        }
        for (const dispatch_rule& rule : request.dispatch_rules) {
            out_ += "@ " + address_text(rule.routine) + " dispatch=" + dispatch_rule_text(rule) + '\n';
        }
        std::fill(written.begin(), written.end(), false);
        for (const uint16_t executed : request.executed) {
            if (written[executed]) continue;
            written[executed] = true;
            out_ += "@ " + address_text(executed) + " executed\n";
        }
    }

    // The kind the control file read declares at each address, if any.
    std::vector<int> declared_kinds(std::vector<bool>& splits) {
        std::vector<int> kinds(ADDRESS_SPACE, -1);
        if (!record_.read) return kinds;
        for (const declared_block& block : record_.read->blocks) {
            std::fill(kinds.begin() + block.first, kinds.begin() + block.first + block.length,
                      static_cast<int>(block.kind));
            // Text and fills end their lines where a region ends; a gap ends
            // them anyway.
            if (block.first > 0 && record_.image.loaded(block.first - 1u)) {
                data_splits_[block.first] = true;
            }
        }
        for (const control_block& block : record_.read->source.blocks) splits[block.address] = true;
        for (const control_sub_block& sub : record_.read->source.sub_blocks) {
            if (sub.kind) splits[sub.address] = true;
        }
        return kinds;
    }

    // A block for every run of one class; code also splits where a call
    // goes, tables where one starts, and every class where the control file
    // read started a block, so that its comments stay with their blocks.
    void lay_out_blocks() {
        const code_map& map = record_.map;
        std::vector<bool> splits(ADDRESS_SPACE, false);
        const std::vector<int> kinds = declared_kinds(splits);
        std::vector<bool> called(ADDRESS_SPACE, false);
        for (const code_reference& reference : map.code_references) {
            if (reference.call) called[reference.target] = true;
        }
        std::vector<bool> table_start(ADDRESS_SPACE, false);
        for (const uint16_t table : map.tables) table_start[table] = true;

        std::optional<run_class> current;
        char current_letter = 0;
        for (uint32_t address = 0; address < ADDRESS_SPACE; ++address) {
            if (!record_.image.loaded(address)) continue;
            const byte_role role = map.roles[address];
            const run_class cls = class_of(role);
            char letter = 'c';
            bool split = false;
            if (cls == run_class::code) {
                // Code may start inside an instruction where the control file
                // read started a block: the analysis reads it as it found it.
                split =
                    splits[address] || (called[address] && role == byte_role::instruction_start);
            } else if (cls == run_class::words) {
                letter = 'w';
                split = table_start[address];
            } else {
                const int kind = kinds[address];
                const bool data_kind = kind >= 0 &&
                                       static_cast<block_kind>(kind) != block_kind::code &&
                                       static_cast<block_kind>(kind) != block_kind::words;
                letter = data_kind ? block_letter(static_cast<block_kind>(kind)) : 'b';
                split = splits[address] || data_splits_[address];
            }
            if (current && *current == cls && letter == current_letter && !split) continue;
            blocks_.push_back({address, letter, {}, {}, {}, {}});
            current = cls;
            current_letter = letter;
        }
    }

    // The index of the written block that holds address, if any.
    std::optional<size_t> block_holding(uint32_t address) const {
        const auto after = std::upper_bound(
            blocks_.begin(), blocks_.end(), address,
            [](uint32_t a, const written_block& block) { return a < block.address; });
        if (after == blocks_.begin()) return std::nullopt;
        return static_cast<size_t>(after - blocks_.begin() - 1);
    }

    void carry_block_comments() {
        if (!record_.read) return;
        const std::vector<control_block>& read = record_.read->source.blocks;
        for (size_t i = 0; i < read.size(); ++i) {
            const control_block& block = read[i];
            const std::optional<size_t> at = block_holding(block.address);
            if (at && blocks_[*at].address == block.address) {
                written_block& target = blocks_[*at];
                target.title = block.title;
                target.description = block.description;
                target.registers = block.registers;
            } else {
                // No block of the analysis starts here: the comments stand
                // above the line instead.
                std::vector<std::string> texts;
                if (!block.title.empty()) texts.push_back(block.title);
                texts.insert(texts.end(), block.description.begin(), block.description.end());
                texts.insert(texts.end(), block.registers.begin(), block.registers.end());
                for (const std::string& text : texts) {
                    lines_.push_back(
                        {block.address, "N " + address_text(block.address) + " " + text + '\n'});
                }
            }
            // End comments go to the last block of the analysis inside it.
            const uint32_t end = i + 1 < read.size() ? read[i + 1].address : ADDRESS_SPACE;
            const std::optional<size_t> last = block_holding(end - 1);
            if (!last) continue;
            std::vector<std::string>& ends = blocks_[*last].end_comments;
            ends.insert(ends.end(), block.end_comments.begin(), block.end_comments.end());
        }
    }

    void gather_labels() {
        std::unordered_set<std::string> written;
        for (const symbol& label : labels_by_address(record_.user, record_.labels)) {
            if (!written.insert(label.name).second) continue;
            lines_.push_back({label.address,
                              "@ " + address_text(label.address) + " label=" + label.name + '\n'});
        }
    }

    void gather_comments() {
        if (!record_.read) return;
        const control_file& read = record_.read->source;
        for (const control_comment& comment : read.mid_block_comments) {
            lines_.push_back({comment.address,
                              "N " + address_text(comment.address) + " " + comment.text + '\n'});
        }
        for (const control_sub_block& sub : read.sub_blocks) {
            if (sub.comment.empty()) continue;
            lines_.push_back({sub.address, "  " + address_text(sub.address) + " " +
                                               instruction_comment(sub.comment) + '\n'});
        }
        for (const control_comment& comment : read.multi_line_comments) {
            std::string line = "M " + address_text(comment.address);
            if (comment.length) line += "," + std::to_string(*comment.length);
            lines_.push_back(
                {comment.address, line + " " + instruction_comment(comment.text) + '\n'});
        }
    }

    const analysis_record& record_;
    std::string out_;
    std::vector<written_block> blocks_;
    std::vector<bool> data_splits_ = std::vector<bool>(ADDRESS_SPACE, false);
    std::vector<address_line> lines_;
};

}  // namespace

std::string write_control_file(const analysis_record& record) {
    return control_writer(record).write();
}

}  // namespace dir80_host
