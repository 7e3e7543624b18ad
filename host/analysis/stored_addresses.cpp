// SPDX-License-Identifier: MIT
#include "analysis/stored_addresses.h"

#include "common/address_wrap.h"

namespace dir80_host {

stored_addresses::stored_addresses()
    : used_(memory_image::SIZE, false),
      used_at_(memory_image::SIZE, 0),
      jump_written_(memory_image::SIZE, false),
      called_(memory_image::SIZE, false),
      called_from_(memory_image::SIZE, 0) {}

void stored_addresses::use(uint16_t variable, uint16_t at) {
    if (used_[variable]) return;
    used_[variable] = true;
    used_at_[variable] = at;
    const auto found = values_.find(variable);
    if (found == values_.end()) return;
    for (const stored_value& stored : found->second)
        pending_.push_back({stored.value, stored.at, at});
}

void stored_addresses::learn(const std::vector<store_fact>& stores,
                             const std::vector<code_reference>& references) {
    for (; stores_seen_ < stores.size(); ++stores_seen_) {
        const store_fact& store = stores[stores_seen_];
        if (store.jump_opcode) {
            if (jump_written_[store.variable]) continue;
            jump_written_[store.variable] = true;
            if (called_[store.variable]) {
                use(dir80_common::wrap16(store.variable + 1u), called_from_[store.variable]);
            }
            continue;
        }
        values_[store.variable].push_back({store.value, store.at});
        if (used_[store.variable]) {
            pending_.push_back({store.value, store.at, used_at_[store.variable]});
        }
    }
    for (; references_seen_ < references.size(); ++references_seen_) {
        const code_reference& reference = references[references_seen_];
        if (called_[reference.target]) continue;
        called_[reference.target] = true;
        called_from_[reference.target] = reference.from;
        if (jump_written_[reference.target]) {
            use(dir80_common::wrap16(reference.target + 1u), reference.from);
        }
    }
}

std::vector<stored_use> stored_addresses::new_targets() {
    std::vector<stored_use> targets;
    targets.swap(pending_);
    return targets;
}

}  // namespace dir80_host
