// SPDX-License-Identifier: MIT
#include "emulation/dead_halts.h"

#include <algorithm>

#include "analysis/flow_control.h"

namespace dir80_host {

namespace {

constexpr uint32_t TELLING_BYTES = 4;

class dead_code {
public:
    dead_code(const code_map& map, const memory_image& image, const std::vector<uint16_t>& executed,
              const code_map* without_emulation)
        : map_(map), image_(image), without_(without_emulation), executed_(memory_image::SIZE, false),
          dead_(memory_image::SIZE, false), open_(memory_image::SIZE, false),
          falls_from_(memory_image::SIZE, -1) {
        for (const uint16_t address : executed) executed_[address] = true;
        for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
            if (map.roles[address] != byte_role::instruction_start) continue;
            const uint32_t next = address + map.lengths[address];
            if (next < memory_image::SIZE && goes_on(static_cast<uint16_t>(address))) {
                falls_from_[next] = static_cast<int32_t>(address);
            }
        }
        for (const cross_reference& reference : map.cross_references) {
            if (reference.kind == reference_kind::listed || reference.kind == reference_kind::pushed ||
                reference.kind == reference_kind::indirect) {
                open_[reference.target] = true;
            }
        }
    }

    // Marks what can only be reached past halt, to a fixed point.
    void after(uint16_t halt) {
        if (map_.roles[halt] != byte_role::instruction_start) return;
        halts_.push_back(halt);
        std::vector<uint16_t> candidates = {static_cast<uint16_t>(halt + map_.lengths[halt])};
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < candidates.size(); ++i) {
                const uint16_t at = candidates[i];
                if (dead_[at] || !dead_only(at)) continue;
                dead_[at] = true;
                changed = true;
                if (goes_on(at)) candidates.push_back(static_cast<uint16_t>(at + map_.lengths[at]));
                for (const code_reference& reference : map_.code_references) {
                    if (reference.from == at) candidates.push_back(reference.target);
                }
            }
        }
    }

    bool dead(uint32_t address) const { return dead_[address]; }

private:
    bool goes_on(uint16_t address) const {
        uint8_t bytes[TELLING_BYTES] = {};
        const uint32_t length = std::min<uint32_t>(map_.lengths[address], TELLING_BYTES);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = image_.byte(static_cast<uint16_t>(address + i));
        return !ends_path(bytes, length);
    }

    bool is_way_in_from_dead(int32_t from) const {
        return from >= 0 && (dead_[static_cast<uint32_t>(from)] ||
                             std::find(halts_.begin(), halts_.end(), from) != halts_.end());
    }

    bool dead_only(uint16_t address) const {
        if (map_.roles[address] != byte_role::instruction_start ||
            map_.origins[address] != code_origin::emulated || executed_[address] ||
            open_[address] ||
            (without_ && without_->roles[address] == byte_role::instruction_start)) {
            return false;
        }
        if (falls_from_[address] >= 0 && !is_way_in_from_dead(falls_from_[address])) return false;
        for (const code_reference& reference : map_.code_references) {
            if (reference.target == address && !is_way_in_from_dead(reference.from)) return false;
        }
        return falls_from_[address] >= 0 ||
               std::any_of(map_.code_references.begin(), map_.code_references.end(),
                           [&](const code_reference& r) { return r.target == address; });
    }

    const code_map& map_;
    const memory_image& image_;
    const code_map* without_;
    std::vector<bool> executed_;
    std::vector<bool> dead_;
    std::vector<bool> open_;
    std::vector<int32_t> falls_from_;
    std::vector<uint16_t> halts_;
};

template <typename Item, typename Address>
void drop_from(std::vector<Item>& items, const dead_code& dead, Address address_of) {
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const Item& item) { return dead.dead(address_of(item)); }),
                items.end());
}

}  // namespace

void end_paths_at_final_halts(code_map& map, const memory_image& image,
                              const std::vector<uint16_t>& halts,
                              const std::vector<uint16_t>& executed,
                              const code_map* without_emulation) {
    if (halts.empty()) return;
    dead_code dead(map, image, executed, without_emulation);
    for (const uint16_t halt : halts) dead.after(halt);
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (!dead.dead(address)) continue;
        const uint32_t length = map.lengths[address];
        for (uint32_t i = 0; i < length && address + i < memory_image::SIZE; ++i) {
            map.roles[address + i] = byte_role::data;
        }
        map.lengths[address] = 0;
        map.origins[address] = code_origin::traced;
    }
    drop_from(map.code_references, dead, [](const code_reference& r) { return r.from; });
    drop_from(map.cross_references, dead, [](const cross_reference& r) { return r.from; });
    drop_from(map.notes, dead, [](const address_note& n) { return n.address; });
    drop_from(map.guesses, dead, [](const address_note& n) { return n.address; });
}

}  // namespace dir80_host
