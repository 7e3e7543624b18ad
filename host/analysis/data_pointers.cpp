// SPDX-License-Identifier: MIT
#include "analysis/data_pointers.h"

namespace dir80_host {

std::vector<data_pointer> find_data_pointers(const memory_image& image, const pointer_probe& probe) {
    // Each start is weighed once, however many words name it.
    std::vector<int8_t> start(memory_image::SIZE, -1);
    std::vector<data_pointer> candidates;
    for (uint32_t at = 0; at + 1 < memory_image::SIZE; ++at) {
        const auto low = static_cast<uint16_t>(at);
        const auto high = static_cast<uint16_t>(at + 1);
        if (!probe.free[low] || !probe.free[high]) continue;
        const auto value = static_cast<uint16_t>(image.byte(low) | image.byte(high) << 8);
        if (value == low || value == high || !probe.free[value]) continue;
        if (start[value] < 0) start[value] = probe.routine_start(value) ? 1 : 0;
        if (start[value] == 1) candidates.push_back({low, value});
    }
    std::vector<data_pointer> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const auto apart = [&](size_t first, size_t second) {
            const uint32_t gap = static_cast<uint32_t>(candidates[second].at - candidates[first].at);
            return gap >= 2 && gap <= POINTER_NEIGHBOURHOOD;
        };
        const bool before = i > 0 && apart(i - 1, i);
        const bool after = i + 1 < candidates.size() && apart(i, i + 1);
        if (before || after) kept.push_back(candidates[i]);
    }
    return kept;
}

}  // namespace dir80_host
