// SPDX-License-Identifier: MIT
#include "emulation/run_time_notes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr const char* MODIFIED = "modified at run time";

}  // namespace

void note_run_time_changes(code_map& map, const std::vector<uint16_t>& modified) {
    std::vector<address_note> notes;
    std::optional<uint16_t> last_instruction;
    for (size_t i = 0; i < modified.size();) {
        const uint16_t address = modified[i];
        if (map.roles[address] != byte_role::data) {
            const uint16_t start = map.start_covering(address);
            if (start != last_instruction) notes.push_back({start, MODIFIED});
            last_instruction = start;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < modified.size() && modified[end] == modified[end - 1] + 1 &&
               map.roles[modified[end]] == byte_role::data) {
            ++end;
        }
        const uint16_t last = modified[end - 1];
        notes.push_back({address, last == address ? std::string(MODIFIED)
                                                  : std::string(MODIFIED) + ": " + hex16(address) +
                                                        "-" + hex16(last)});
        i = end;
    }
    map.notes.insert(map.notes.end(), notes.begin(), notes.end());
    std::stable_sort(
        map.notes.begin(), map.notes.end(),
        [](const address_note& a, const address_note& b) { return a.address < b.address; });
}

void credit_static_origins(code_map& map, const code_map& without_emulation) {
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] != byte_role::instruction_start ||
            map.origins[address] != code_origin::emulated) {
            continue;
        }
        if (without_emulation.roles[address] == byte_role::instruction_start &&
            without_emulation.lengths[address] == map.lengths[address]) {
            map.origins[address] = without_emulation.origins[address];
        }
    }
}

}  // namespace dir80_host
