// SPDX-License-Identifier: MIT
#include "analysis/code_labels.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/flow_control.h"
#include "common/address_wrap.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

// What an address is labelled as; a later kind in this order wins.
enum label_kind : uint8_t { NO_LABEL, DATA_LABEL, TABLE_LABEL, JUMP_LABEL, CALL_LABEL };

const char* prefix_of(label_kind kind) {
    switch (kind) {
        case CALL_LABEL:
            return "call_";
        case JUMP_LABEL:
            return "jump_";
        case TABLE_LABEL:
            return "table_";
        default:
            return "data_";
    }
}

std::string name_for(label_kind kind, uint32_t address, bank_id bank,
                     const std::unordered_set<std::string>& taken) {
    std::string base = prefix_of(kind);
    if (bank == NO_BANK) {
        append_hex_min4(base, address);
    } else {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02x_", static_cast<unsigned>(bank));
        base += digits;
        append_hex4(base, address);
    }
    std::string name = base;
    for (int suffix = 2; taken.count(name) != 0; ++suffix) {
        name = base + "_" + std::to_string(suffix);
    }
    return name;
}

// Whether execution comes to the instruction at address from the one before
// it, or from the call whose in-line data ends just before it.
bool entered_from_before(const code_map& map, const memory_image& image, uint16_t address) {
    const uint16_t before = dir80_common::wrap16(address - 1u);
    if (!image.loaded(before)) return false;
    const byte_role role = map.roles[before];
    if (role == byte_role::inline_data) return true;
    if (role != byte_role::instruction_start && role != byte_role::instruction_inside) return false;
    const uint16_t start = map.start_covering(before);
    const uint32_t length = map.lengths[start];
    if (dir80_common::wrap16(start + length) != address) return false;
    uint8_t bytes[4] = {};
    const uint32_t count = std::min<uint32_t>(length, sizeof bytes);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = image.byte(dir80_common::wrap16(start + i));
    return !ends_path(bytes, count);
}

}  // namespace

symbol_table make_labels(const code_map& map, const memory_image& image, const symbol_table& user,
                         bool data_labels, bank_id bank) {
    std::vector<label_kind> kinds(memory_image::SIZE, NO_LABEL);
    const auto mark = [&](uint16_t address, label_kind kind) {
        if (kind > kinds[address]) kinds[address] = kind;
    };
    for (const code_reference& reference : map.code_references) {
        if (image.loaded(reference.target) &&
            map.roles[reference.target] == byte_role::instruction_start) {
            mark(reference.target, reference.call ? CALL_LABEL : JUMP_LABEL);
        }
    }
    // Code that only a table, a push or a jump through a register reaches.
    for (const cross_reference& reference : map.cross_references) {
        const bool code_kind = reference.kind == reference_kind::listed ||
                               reference.kind == reference_kind::pushed ||
                               reference.kind == reference_kind::indirect;
        if (!image.loaded(reference.target)) continue;
        const byte_role role = map.roles[reference.target];
        if (code_kind && role == byte_role::instruction_start) {
            mark(reference.target, JUMP_LABEL);
        } else if (reference.kind == reference_kind::listed &&
                   role != byte_role::instruction_inside) {
            // A word of a declared word block names data: a reference all the same.
            mark(reference.target, DATA_LABEL);
        } else if ((reference.kind == reference_kind::load ||
                    reference.kind == reference_kind::access) &&
                   role == byte_role::word) {
            mark(reference.target, TABLE_LABEL);
        }
    }
    // Where a run of code that only an execution map or the emulator saw
    // begins: something jumped there that the static analysis cannot see.
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        const auto at = static_cast<uint16_t>(address);
        if (map.roles[at] != byte_role::instruction_start) continue;
        const code_origin origin = map.origins[at];
        if (origin != code_origin::mapped && origin != code_origin::emulated) continue;
        if (!entered_from_before(map, image, at)) mark(at, JUMP_LABEL);
    }
    // A jump table's entries are where other code calls in.
    for (const jump_row& row : map.jump_rows) {
        for (uint32_t i = 0; i < row.entries; ++i) {
            const auto entry = static_cast<uint16_t>(row.first + row.step * i);
            if (map.roles[entry] == byte_role::instruction_start) mark(entry, JUMP_LABEL);
        }
    }
    for (const std::vector<uint16_t>* list : {&map.tables, &map.offset_tables}) {
        for (const uint16_t table : *list) {
            if (image.loaded(table)) mark(table, TABLE_LABEL);
        }
    }
    if (data_labels) {
        for (const uint16_t value : map.data_references) {
            if (image.loaded(value) && map.roles[value] != byte_role::instruction_inside) {
                mark(value, DATA_LABEL);
            }
        }
    }

    std::unordered_set<std::string> taken;
    for (const symbol_ref& s : user.symbols()) taken.emplace(s.name);
    symbol_table labels;
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (kinds[address] == NO_LABEL) continue;
        const auto at = static_cast<uint16_t>(address);
        if (user.lookup(at, 0)) continue;
        labels.add(name_for(kinds[address], address, bank, taken), at);
    }
    return labels;
}

std::vector<symbol> labels_by_address(const symbol_table& user, const symbol_table& labels) {
    // Both are ordered by address already; at one address the user's come
    // first, as a merge takes them.
    std::vector<symbol> all;
    all.reserve(user.size() + labels.size());
    const symbol_table::list mine = user.symbols();
    const symbol_table::list made = labels.symbols();
    std::merge(mine.begin(), mine.end(), made.begin(), made.end(), std::back_inserter(all),
               [](const symbol_ref& a, const symbol_ref& b) { return a.address < b.address; });
    return all;
}

}  // namespace dir80_host
