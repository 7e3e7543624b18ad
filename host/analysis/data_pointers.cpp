// SPDX-License-Identifier: MIT
#include "analysis/data_pointers.h"

#include <algorithm>

namespace dir80_host {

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
