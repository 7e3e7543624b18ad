// SPDX-License-Identifier: MIT
#include "project/control_plan.h"

#include <algorithm>
#include <filesystem>

#include "analysis/inline_rules.h"
#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr int NOT_DECLARED = -1;
constexpr size_t MAX_RULE_LENGTH = 16;

class planner {
public:
    planner(const control_file& file, const memory_image& image) : file_(file), image_(image) {}

    control_plan plan() {
        check_loaded();
        read_settings();
        declare_blocks();
        place_comments();
        for (const control_label& label : file_.labels)
            plan_.labels.push_back({label.name, label.address});
        plan_.source = file_;
        return std::move(plan_);
    }

private:
    [[noreturn]] void fail(size_t line, const std::string& what) const {
        throw input_error(control_line_prefix(file_, line) + what);
    }

    // copied_by: the L directive's line, for a copy that a loop made.
    void need_loaded(uint32_t address, size_t line, const std::string& what,
                     size_t copied_by = 0) const {
        if (!image_.loaded(address)) {
            throw input_error(directive_message(
                file_, line, copied_by, what + " " + hex16(address) + " lies outside the image"));
        }
    }

    void check_loaded() const {
        for (const control_block& block : file_.blocks) {
            need_loaded(block.address, block.line,
                        std::string("the block ") + block_letter(block.kind), block.copied_by);
        }
        for (const control_sub_block& sub : file_.sub_blocks) {
            need_loaded(sub.address, sub.line, "the sub-block at", sub.copied_by);
            if (sub.length) {
                need_loaded(sub.address + *sub.length - 1, sub.line, "the sub-block's end",
                            sub.copied_by);
            }
        }
        for (const control_comment& comment : file_.mid_block_comments) {
            need_loaded(comment.address, comment.line, "the comment at", comment.copied_by);
        }
        for (const control_comment& comment : file_.multi_line_comments) {
            need_loaded(comment.address, comment.line, "the comment at", comment.copied_by);
        }
    }

    void read_settings() {
        namespace d = control_directive;
        for (const control_setting& setting : file_.settings) {
            if (setting.name == d::ENTRY) {
                need_loaded(setting.address, setting.line, "the entry");
                plan_.entries.push_back(setting.address);
            } else if (setting.name == d::EXECUTED) {
                need_loaded(setting.address, setting.line, "the executed address");
                plan_.executed.push_back(setting.address);
            } else if (setting.name == d::INLINE) {
                // A rule is a short word; anything longer is not one.
                if (setting.value.size() > MAX_RULE_LENGTH ||
                    setting.value.find_first_of(" \t") != std::string::npos) {
                    fail(setting.line, "@ inline: " + quoted_user_text(setting.value) +
                                           " is not a rule (a count, until=BYTE, nul, "
                                           "bit7 or word)");
                }
                try {
                    plan_.inline_rules.push_back(
                        parse_inline_rule("inline", hex16(setting.address) + ":" + setting.value));
                } catch (const usage_error& e) {
                    fail(setting.line, std::string("@ ") + e.what());
                }
            } else if (setting.name == d::EXECUTION_MAP) {
                const std::filesystem::path map(setting.value);
                const std::filesystem::path folder =
                    std::filesystem::path(file_.file_name).parent_path();
                plan_.execution_maps.push_back(
                    map.is_absolute() || folder.empty() ? map.string() : (folder / map).string());
            } else if (setting.name == d::DECLARED) {
                read_recorded_block(setting);
            } else if (setting.name == d::NO_GUESS) {
                plan_.no_guess = true;
            } else if (setting.name == d::DATA_LABELS) {
                plan_.data_labels = true;
            }
        }
    }

    // "@ ADDR declared=KIND,LENGTH", in order and apart.
    void read_recorded_block(const control_setting& setting) {
        const size_t comma = setting.value.find(',');
        const std::optional<block_kind> kind =
            setting.value.size() > 1 && comma == 1 ? block_kind_of(setting.value[0]) : std::nullopt;
        const std::optional<uint32_t> length =
            comma == 1 ? parse_number(std::string_view(setting.value).substr(2)) : std::nullopt;
        if (!kind || *kind == block_kind::ignore || !length || *length == 0 ||
            setting.address + *length > ADDRESS_SPACE) {
            fail(setting.line, "@ declared takes a block letter and a length, as declared=b,16");
        }
        need_loaded(setting.address, setting.line, "the declared block at");
        std::vector<declared_block>& recorded = plan_.recorded_blocks;
        if (!recorded.empty() && recorded.back().first + recorded.back().length > setting.address) {
            fail(setting.line, "the declared block at " + hex16(setting.address) +
                                   " is out of order or overlaps the one before");
        }
        recorded.push_back({setting.address, *length, *kind});
    }

    // One past the last byte of the block at index.
    uint32_t block_end(size_t index) const {
        return index + 1 < file_.blocks.size() ? file_.blocks[index + 1].address : ADDRESS_SPACE;
    }

    // The kind of every byte, and where a declared region starts.
    void declare_blocks() {
        std::vector<int> kind(ADDRESS_SPACE, NOT_DECLARED);
        std::vector<bool> starts(ADDRESS_SPACE, false);
        for (size_t i = 0; i < file_.blocks.size(); ++i) {
            const control_block& block = file_.blocks[i];
            std::fill(kind.begin() + block.address, kind.begin() + block_end(i),
                      static_cast<int>(block.kind));
            starts[block.address] = true;
        }
        const std::vector<control_sub_block>& subs = file_.sub_blocks;
        size_t block = 0;
        for (size_t i = 0; i < subs.size(); ++i) {
            while (block + 1 < file_.blocks.size() &&
                   file_.blocks[block + 1].address <= subs[i].address) {
                ++block;
            }
            if (!subs[i].kind) continue;
            uint32_t end = block_end(block);
            if (subs[i].length) {
                end = subs[i].address + *subs[i].length;
            } else if (i + 1 < subs.size()) {
                end = std::min<uint32_t>(end, subs[i + 1].address);
            }
            std::fill(kind.begin() + subs[i].address, kind.begin() + end,
                      static_cast<int>(*subs[i].kind));
            starts[subs[i].address] = true;
            // The block's own kind goes on after a sub-block of explicit length.
            if (end < block_end(block)) starts[end] = true;
        }
        for (uint32_t address = 0; address < ADDRESS_SPACE;) {
            if (kind[address] == NOT_DECLARED ||
                kind[address] == static_cast<int>(block_kind::ignore) || !image_.loaded(address)) {
                ++address;
                continue;
            }
            uint32_t end = address + 1;
            while (end < ADDRESS_SPACE && kind[end] == kind[address] && !starts[end] &&
                   image_.loaded(end)) {
                ++end;
            }
            plan_.blocks.push_back({static_cast<uint16_t>(address), end - address,
                                    static_cast<block_kind>(kind[address])});
            address = end;
        }
    }

    // One past the last loaded byte of [first, end).
    uint32_t loaded_end(uint32_t first, uint32_t end) const {
        while (end > first && !image_.loaded(end - 1)) --end;
        return end;
    }

    // Above each block: its title, description and registers; after it its
    // end comments; N comments above their lines; instruction comments of
    // sub-blocks and M directives between the labels and the line.
    void place_comments() {
        for (size_t i = 0; i < file_.blocks.size(); ++i) {
            const control_block& block = file_.blocks[i];
            if (!block.title.empty()) plan_.headings.push_back({block.address, block.title});
            for (const std::string& text : block.description)
                plan_.headings.push_back({block.address, text});
            for (const std::string& text : block.registers)
                plan_.headings.push_back({block.address, text});
            const uint32_t end = loaded_end(block.address, block_end(i));
            for (const std::string& text : block.end_comments)
                plan_.headings.push_back({end, text, true});
        }
        for (const control_comment& comment : file_.mid_block_comments) {
            plan_.headings.push_back({comment.address, comment.text});
        }
        for (const control_sub_block& sub : file_.sub_blocks) {
            if (!sub.comment.empty()) plan_.line_comments.push_back({sub.address, sub.comment});
        }
        for (const control_comment& comment : file_.multi_line_comments) {
            if (!comment.text.empty())
                plan_.line_comments.push_back({comment.address, comment.text});
        }
        const auto by_address = [](const placed_comment& a, const placed_comment& b) {
            return a.address < b.address;
        };
        std::stable_sort(plan_.headings.begin(), plan_.headings.end(), by_address);
        std::stable_sort(plan_.line_comments.begin(), plan_.line_comments.end(), by_address);
    }

    const control_file& file_;
    const memory_image& image_;
    control_plan plan_;
};

bool is_table(const code_map& map, uint16_t first) {
    return std::binary_search(map.tables.begin(), map.tables.end(), first);
}

}  // namespace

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
    if (plan.no_guess) request.guess = false;
    if (plan.data_labels) request.data_labels = true;
}

bool agrees_with(const std::vector<declared_block>& blocks, const code_map& map) {
    for (const declared_block& block : blocks) {
        const uint32_t end = block.first + block.length;
        const auto all = [&](byte_role role) {
            for (uint32_t at = block.first; at < end; ++at) {
                if (map.roles[at] != role) return false;
            }
            return true;
        };
        switch (block.kind) {
            case block_kind::code:
                // Code may start with the end of an instruction that wraps past
                // 0xffff, or with in-line data.
                if (map.roles[block.first] == byte_role::data ||
                    map.roles[block.first] == byte_role::word) {
                    return false;
                }
                break;
            case block_kind::words:
                if (!is_table(map, block.first) || block.length % 2 != 0 || !all(byte_role::word)) {
                    return false;
                }
                break;
            default:
                if (!all(byte_role::data)) return false;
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
