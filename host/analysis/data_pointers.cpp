// SPDX-License-Identifier: MIT
#include "analysis/data_pointers.h"

#include <algorithm>

namespace dir80_host {

word_index::word_index(const memory_image& image) : first_(memory_image::SIZE + 1, 0) {
    const auto value_at = [&](uint32_t at) {
        return static_cast<uint16_t>(image.byte(static_cast<uint16_t>(at)) |
                                     image.byte(static_cast<uint16_t>(at + 1)) << 8);
    };
    std::vector<uint8_t> loaded(memory_image::SIZE);
    for (uint32_t at = 0; at < memory_image::SIZE; ++at) {
        loaded[at] = image.loaded(static_cast<uint16_t>(at)) ? 1 : 0;
    }
    const auto word_at = [&](uint32_t at) { return loaded[at] & loaded[at + 1]; };
    for (uint32_t at = 0; at + 1 < memory_image::SIZE; ++at) {
        if (word_at(at)) ++first_[value_at(at) + 1u];
    }
    for (uint32_t value = 0; value < memory_image::SIZE; ++value) first_[value + 1] += first_[value];
    positions_.resize(first_[memory_image::SIZE]);
    std::vector<uint32_t> next(first_.begin(), first_.end() - 1);
    for (uint32_t at = 0; at + 1 < memory_image::SIZE; ++at) {
        if (word_at(at)) positions_[next[value_at(at)]++] = static_cast<uint16_t>(at);
    }
}

std::vector<data_pointer> close_pointers(std::vector<data_pointer> candidates) {
    std::sort(candidates.begin(), candidates.end(),
              [](const data_pointer& a, const data_pointer& b) { return a.at < b.at; });
    const auto apart = [&](size_t first, size_t second) {
        const uint32_t gap = static_cast<uint32_t>(candidates[second].at - candidates[first].at);
        return gap >= 2 && gap <= POINTER_NEIGHBOURHOOD;
    };
    std::vector<data_pointer> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const bool before = i > 0 && apart(i - 1, i);
        const bool after = i + 1 < candidates.size() && apart(i, i + 1);
        if (before || after) kept.push_back(candidates[i]);
    }
    return kept;
}

}  // namespace dir80_host
