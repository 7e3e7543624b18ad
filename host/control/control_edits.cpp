// SPDX-License-Identifier: MIT
#include "control/control_edits.h"

#include <algorithm>

#include "analysis/dispatch_rules.h"
#include "analysis/inline_rules.h"
#include "control/control_places.h"
#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

bool has_control_character(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

file_place new_place(control_file& file, uint32_t address) {
    return {place_after(file, address).line, ++file.last_rank};
}

void add_block(control_file& file, uint16_t address, block_kind kind) {
    control_block block;
    block.place = new_place(file, address);
    block.address = address;
    block.kind = kind;
    file.blocks.push_back(std::move(block));
}

// The block in force at address: the last written at the highest address
// not above it.
const control_block* block_holding(const control_file& file, uint32_t address) {
    const control_block* holding = nullptr;
    for (const control_block& block : file.blocks) {
        if (block.address > address) continue;
        if (!holding || block.address >= holding->address) holding = &block;
    }
    return holding;
}

bool block_starts_at(const control_file& file, uint32_t address) {
    return std::any_of(file.blocks.begin(), file.blocks.end(),
                       [&](const control_block& block) { return block.address == address; });
}

}  // namespace

void name_label(control_file& file, uint16_t address, const std::string& name) {
    if (name.empty()) throw usage_error("a label needs a name");
    if (has_control_character(name) || name.find(' ') != std::string::npos) {
        throw usage_error("label " + quoted_user_text(name) + " holds a blank or a control character");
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
    const auto named = std::find_if(labels.begin(), labels.end(),
                                    [&](const control_label& label) { return label.address == address; });
    if (named != labels.end()) {
        named->name = name;
        named->raw.clear();
        labels.erase(std::remove_if(named + 1, labels.end(),
                                    [&](const control_label& label) { return label.address == address; }),
                     labels.end());
        return;
    }
    control_label label;
    label.place = new_place(file, address);
    label.address = address;
    label.name = name;
    labels.push_back(std::move(label));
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
        if (block.address >= first && block.address < end && block.kind != kind) {
            block.kind = kind;
            block.raw.clear();
        }
    }
    for (control_sub_block& sub : file.sub_blocks) {
        if (sub.address >= first && sub.address < end && sub.kind && sub.kind != kind) {
            sub.kind = kind;
            sub.raw.clear();
        }
    }
}

void set_comment(control_file& file, uint16_t address, const std::string& text) {
    if (has_control_character(text)) {
        throw usage_error("the comment at " + hex16(address) + " holds a control character");
    }
    if (!block_holding(file, address)) add_block(file, address, block_kind::ignore);
    for (control_sub_block& sub : file.sub_blocks) {
        if (sub.address == address) {
            sub.comment = {text, {}};
            sub.raw.clear();
            return;
        }
    }
    control_sub_block added;
    added.address = address;
    added.comment = {text, {}};
    // Inside a sub-block the new one goes on as it did, and the other ends
    // where the new one starts.
    control_sub_block* around = nullptr;
    const control_block* block = block_holding(file, address);
    for (control_sub_block& sub : file.sub_blocks) {
        if (sub.address < address && sub.address >= block->address && (!around || sub.address > around->address)) {
            around = &sub;
        }
    }
    if (around) {
        added.kind = around->kind.value_or(block->kind);
        added.lengths.letters = around->lengths.letters;
        added.lengths.groups = around->lengths.groups;
        if (around->lengths.length && around->address + *around->lengths.length > address) {
            added.lengths.length = around->address + *around->lengths.length - address;
            around->lengths.length = address - around->address;
            around->lengths.range = false;
            around->raw.clear();
        }
    }
    added.place = new_place(file, address);
    file.sub_blocks.push_back(std::move(added));
}

void add_entry(control_file& file, uint16_t address) {
    for (const control_setting& setting : file.settings) {
        if (setting.name == control_directive::ENTRY && setting.address == address) return;
    }
    control_setting setting;
    setting.place = {file.settings.empty() ? 0 : file.settings.back().place.line, ++file.last_rank};
    setting.address = address;
    setting.name = std::string(control_directive::ENTRY);
    file.settings.push_back(std::move(setting));
}

namespace {

// "@ ADDR NAME=VALUE", replacing the value of one there was.
void put_setting(control_file& file, uint16_t address, std::string_view name, std::string value) {
    for (control_setting& setting : file.settings) {
        if (setting.name == name && setting.address == address) {
            setting.value = std::move(value);
            setting.raw.clear();
            return;
        }
    }
    control_setting setting;
    setting.place = {file.settings.empty() ? 0 : file.settings.back().place.line, ++file.last_rank};
    setting.address = address;
    setting.name = std::string(name);
    setting.value = std::move(value);
    file.settings.push_back(std::move(setting));
}

}  // namespace

void add_inline_rule(control_file& file, const inline_rule& rule) {
    put_setting(file, rule.target, control_directive::INLINE, inline_rule_text(rule));
}

void add_dispatch_rule(control_file& file, const dispatch_rule& rule) {
    put_setting(file, rule.routine, control_directive::DISPATCH, dispatch_rule_text(rule));
}

}  // namespace dir80_host
