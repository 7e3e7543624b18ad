// SPDX-License-Identifier: MIT
#include "control/control_edits.h"

#include <algorithm>

#include "analysis/inline_rules.h"
#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

template <typename item>
void insert_by_address(std::vector<item>& items, item added) {
    const auto at = std::upper_bound(
        items.begin(), items.end(), added.address,
        [](uint16_t address, const item& present) { return address < present.address; });
    items.insert(at, std::move(added));
}

// The block that holds address, or none before the first block.
const control_block* block_holding(const control_file& file, uint32_t address) {
    const control_block* holding = nullptr;
    for (const control_block& block : file.blocks) {
        if (block.address > address) break;
        holding = &block;
    }
    return holding;
}

bool block_starts_at(const control_file& file, uint32_t address) {
    return std::any_of(file.blocks.begin(), file.blocks.end(),
                       [&](const control_block& block) { return block.address == address; });
}

void add_block(control_file& file, uint16_t address, block_kind kind) {
    control_block block;
    block.address = address;
    block.kind = kind;
    insert_by_address(file.blocks, std::move(block));
}

bool has_control_character(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

}  // namespace

void name_label(control_file& file, uint16_t address, const std::string& name) {
    if (name.empty()) throw usage_error("a label needs a name");
    if (has_control_character(name) || name.find(' ') != std::string::npos) {
        throw usage_error("label " + quoted_user_text(name) +
                          " holds a blank or a control character");
    }
    if (name.size() > symbol_table::MAX_NAME_LENGTH) {
        throw usage_error("label " + quoted_user_text(name) + " is longer than " +
                          std::to_string(symbol_table::MAX_NAME_LENGTH) + " characters");
    }
    for (const control_label& label : file.labels) {
        if (label.name == name && label.address != address) {
            throw usage_error("label " + name + " is already given to " + hex16(label.address));
        }
    }
    std::vector<control_label>& labels = file.labels;
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [&](const control_label& label) { return label.address == address; }),
                 labels.end());
    insert_by_address(labels, control_label{address, name, 0});
}

void declare_block(control_file& file, uint16_t first, uint32_t length, block_kind kind) {
    const uint32_t end = first + length;
    if (length == 0 || end > ADDRESS_SPACE) {
        throw usage_error("the block at " + hex16(first) + " must hold 1 to " +
                          std::to_string(ADDRESS_SPACE - first) + " bytes");
    }
    if (kind == block_kind::ignore) throw usage_error("an i block declares nothing to list");
    if (end < ADDRESS_SPACE && !block_starts_at(file, end)) {
        const control_block* after = block_holding(file, end);
        add_block(file, static_cast<uint16_t>(end), after ? after->kind : block_kind::ignore);
    }
    if (!block_starts_at(file, first)) add_block(file, first, kind);
    for (control_block& block : file.blocks) {
        if (block.address >= first && block.address < end) block.kind = kind;
    }
    for (control_sub_block& sub : file.sub_blocks) {
        if (sub.address >= first && sub.address < end && sub.kind) sub.kind = kind;
    }
}

void set_comment(control_file& file, uint16_t address, const std::string& text) {
    if (has_control_character(text)) {
        throw usage_error("the comment at " + hex16(address) + " holds a control character");
    }
    if (!block_holding(file, address)) add_block(file, address, block_kind::ignore);
    for (control_sub_block& sub : file.sub_blocks) {
        if (sub.address == address) {
            sub.comment = text;
            return;
        }
    }
    control_sub_block sub;
    sub.address = address;
    sub.comment = text;
    insert_by_address(file.sub_blocks, std::move(sub));
}

void add_entry(control_file& file, uint16_t address) {
    for (const control_setting& setting : file.settings) {
        if (setting.name == control_directive::ENTRY && setting.address == address) return;
    }
    file.settings.push_back({address, std::string(control_directive::ENTRY), {}, 0});
}

void add_inline_rule(control_file& file, const inline_rule& rule) {
    std::vector<control_setting>& settings = file.settings;
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                                  [&](const control_setting& setting) {
                                      return setting.name == control_directive::INLINE &&
                                             setting.address == rule.target;
                                  }),
                   settings.end());
    settings.push_back(
        {rule.target, std::string(control_directive::INLINE), inline_rule_text(rule), 0});
}

}  // namespace dir80_host
