// SPDX-License-Identifier: MIT
#include "analysis/jump_rows.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr uint8_t JP = 0xc3;
constexpr uint32_t JP_SIZE = 3;
constexpr uint32_t STEPS[] = {3, 4};

uint16_t target_at(const memory_image& image, uint32_t entry) {
    return static_cast<uint16_t>(image.byte(static_cast<uint16_t>(entry + 1)) |
                                 image.byte(static_cast<uint16_t>(entry + 2)) << 8);
}

bool takes_row(const memory_image& image, uint32_t first, uint32_t entries, uint32_t step) {
    if (entries < MIN_JUMP_ROW) return false;
    const uint32_t end = first + entries * step;
    bool two_places = false;
    const uint16_t one = target_at(image, first);
    for (uint32_t entry = first; entry < end; entry += step) {
        const uint16_t target = target_at(image, entry);
        if (target != one) two_places = true;
        if (target >= first && target < end && (target - first) % step != 0) return false;
    }
    return two_places;
}

}  // namespace

std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code) {
    // Per address: a jp whose three bytes are free and whose target may be code.
    std::vector<bool> jump(memory_image::SIZE, false);
    for (uint32_t at = 0; at + JP_SIZE <= memory_image::SIZE; ++at) {
        const auto address = static_cast<uint16_t>(at);
        if (!image.loaded(address) || image.byte(address) != JP) continue;
        bool all_free = true;
        for (uint32_t i = 0; i < JP_SIZE && all_free; ++i) {
            const auto byte = static_cast<uint16_t>(at + i);
            all_free = image.loaded(byte) && free(byte);
        }
        jump[at] = all_free && may_be_code(target_at(image, at));
    }
    const auto padding_at = [&](uint32_t at) -> int {
        if (at >= memory_image::SIZE) return -1;
        const auto address = static_cast<uint16_t>(at);
        return image.loaded(address) && free(address) ? image.byte(address) : -1;
    };

    // Each maximal run of entries in step is weighed once, so that a long
    // fill of 0xc3 costs no more than a short one.
    std::vector<jump_row> rows;
    for (const uint32_t step : STEPS) {
        for (uint32_t phase = 0; phase < step; ++phase) {
            uint32_t at = phase;
            while (at < memory_image::SIZE) {
                const int padding = step > JP_SIZE ? padding_at(at + JP_SIZE) : 0;
                uint32_t entries = 0;
                for (;;) {
                    const uint32_t entry = at + entries * step;
                    if (entry + step > memory_image::SIZE || !jump[entry]) break;
                    if (step > JP_SIZE && (padding < 0 || padding_at(entry + JP_SIZE) != padding)) {
                        break;
                    }
                    ++entries;
                }
                if (takes_row(image, at, entries, step)) {
                    rows.push_back({static_cast<uint16_t>(at), entries, step});
                }
                at += std::max<uint32_t>(entries, 1) * step;
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const jump_row& a, const jump_row& b) {
        return a.first != b.first ? a.first < b.first : a.step < b.step;
    });
    std::vector<jump_row> kept;
    for (const jump_row& row : rows) {
        if (!kept.empty() && row.first < kept.back().first + kept.back().entries * kept.back().step) {
            continue;
        }
        kept.push_back(row);
    }
    return kept;
}

}  // namespace dir80_host
