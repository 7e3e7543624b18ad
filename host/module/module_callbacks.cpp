// SPDX-License-Identifier: MIT
#include "module/module_callbacks.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace dir80_host {

namespace {

struct served_target {
    const memory_image* image = nullptr;
    const symbol_table* symbols = nullptr;
    uint32_t symbol_reach = 0;
    const symbol_table* labels = nullptr;
};

served_target target;
std::vector<symbol>* given_names = nullptr;
const std::vector<operand_name>* operand_names = nullptr;
uint32_t decoding = 0;

const symbol* operand_name_for(uint16_t address) {
    if (!operand_names) return nullptr;
    const auto found = std::lower_bound(operand_names->begin(), operand_names->end(), std::pair{decoding, address},
                                        [](const operand_name& n, const std::pair<uint32_t, uint16_t>& key) {
                                            return n.at != key.first ? n.at < key.first : n.target < key.second;
                                        });
    if (found == operand_names->end() || found->at != decoding || found->target != address) return nullptr;
    return &found->name;
}

}  // namespace

void serve_callbacks(const memory_image& image, const symbol_table& symbols, uint32_t symbol_reach,
                     const symbol_table* labels) {
    target = {&image, &symbols, symbol_reach, labels};
}

void record_given_names(std::vector<symbol>* names) { given_names = names; }

void serve_operand_names(const std::vector<operand_name>* names) { operand_names = names; }

void decoding_at(uint32_t address) { decoding = address; }

int DIR80_CALLBACK read_memory(uint32_t address, uint8_t* value) {
    if (!target.image || !target.image->loaded(address)) return 0;
    *value = target.image->byte(address);
    return 1;
}

int DIR80_CALLBACK find_symbol(uint32_t address, char* name, int32_t* offset) {
    if (!target.symbols || address >= memory_image::SIZE) return 0;
    const auto at = static_cast<uint16_t>(address);
    std::optional<symbol_match> match;
    if (const symbol* named = operand_name_for(at)) {
        match = symbol_match{{named->name, named->address}, 0};
    }
    if (!match) match = target.symbols->lookup(at, 0);
    if (!match && target.labels) match = target.labels->lookup(at, 0);
    if (!match && target.symbol_reach > 0) match = target.symbols->lookup(at, target.symbol_reach);
    if (!match) return 0;
    if (given_names) given_names->push_back(match->found);
    // Beyond this many characters the module has no room for its decoration.
    const size_t length = std::min(match->found.name.size(), symbol_table::MAX_NAME_LENGTH);
    std::memcpy(name, match->found.name.data(), length);
    name[length] = '\0';
    *offset = match->offset;
    return 1;
}

}  // namespace dir80_host
