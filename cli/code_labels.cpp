#include "code_labels.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace dir80_host {

namespace {

// What an address is labelled as; a later kind in this order wins.
enum label_kind : uint8_t { NO_LABEL, DATA_LABEL, JUMP_LABEL, CALL_LABEL };

const char* prefix_of(label_kind kind) {
    switch (kind) {
        case CALL_LABEL:
            return "call_";
        case JUMP_LABEL:
            return "jump_";
        default:
            return "data_";
    }
}

std::string name_for(label_kind kind, uint32_t address,
                     const std::unordered_set<std::string>& taken) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%04x", prefix_of(kind), address);
    std::string name = text;
    for (int suffix = 2; taken.count(name) != 0; ++suffix) {
        name = std::string(text) + "_" + std::to_string(suffix);
    }
    return name;
}

}  // namespace

symbol_table make_labels(const code_map& map, const memory_image& image, const symbol_table& user,
                         bool data_labels) {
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
    if (data_labels) {
        for (const uint16_t value : map.data_references) {
            if (image.loaded(value) && map.roles[value] != byte_role::instruction_inside) {
                mark(value, DATA_LABEL);
            }
        }
    }

    std::unordered_set<std::string> taken;
    for (const symbol& s : user.symbols()) taken.insert(s.name);
    symbol_table labels;
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (kinds[address] == NO_LABEL) continue;
        const auto at = static_cast<uint16_t>(address);
        if (user.lookup(at, 0)) continue;
        labels.add(name_for(kinds[address], address, taken), at);
    }
    return labels;
}

std::vector<symbol> labels_by_address(const symbol_table& user, const symbol_table& labels) {
    std::vector<symbol> all = user.symbols();
    all.insert(all.end(), labels.symbols().begin(), labels.symbols().end());
    std::stable_sort(all.begin(), all.end(),
                     [](const symbol& a, const symbol& b) { return a.address < b.address; });
    return all;
}

}  // namespace dir80_host
