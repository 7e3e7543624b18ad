// SPDX-License-Identifier: MIT
#include "analysis/slot_map.h"

#include <algorithm>

namespace dir80_host {

namespace {

template <typename item>
std::vector<item> part_of(const std::vector<item>& all, uint32_t first, uint32_t size) {
    return std::vector<item>(all.begin() + first, all.begin() + first + size);
}

template <typename item>
void put_back(std::vector<item>& all, const std::vector<item>& part, uint32_t first) {
    std::copy(part.begin(), part.end(), all.begin() + first);
}

}  // namespace

slot_map cut_map(code_map map, uint32_t first, uint32_t size) {
    slot_map part;
    part.first = first;
    part.size = size;
    part.roles = part_of(map.roles, first, size);
    part.lengths = part_of(map.lengths, first, size);
    part.origins = part_of(map.origins, first, size);
    part.rules = part_of(map.rules, first, size);
    const auto outside = [&](const cross_reference& reference) {
        return reference.target < first || reference.target >= first + size;
    };
    map.cross_references.erase(
        std::remove_if(map.cross_references.begin(), map.cross_references.end(), outside),
        map.cross_references.end());
    map.cross_references.shrink_to_fit();
    // Its per-address lists are the slot's now: the rest is dropped.
    map.lengths.clear();
    map.lengths.shrink_to_fit();
    map.roles.clear();
    map.roles.shrink_to_fit();
    map.origins.clear();
    map.origins.shrink_to_fit();
    map.rules.clear();
    map.rules.shrink_to_fit();
    part.lists = std::move(map);
    return part;
}

code_map whole_map(const slot_map& part) {
    code_map map = part.lists;
    map.roles.assign(memory_image::SIZE, byte_role::data);
    map.lengths.assign(memory_image::SIZE, 0);
    map.origins.assign(memory_image::SIZE, code_origin::traced);
    map.rules.assign(memory_image::SIZE, guess_rule::none);
    put_back(map.roles, part.roles, part.first);
    put_back(map.lengths, part.lengths, part.first);
    put_back(map.origins, part.origins, part.first);
    put_back(map.rules, part.rules, part.first);
    return map;
}

}  // namespace dir80_host
