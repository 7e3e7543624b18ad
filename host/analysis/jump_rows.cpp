// SPDX-License-Identifier: MIT
#include "analysis/jump_rows.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr uint8_t JP = 0xc3;
constexpr uint32_t ENTRY_SIZE = 3;

uint16_t target_at(const memory_image& image, uint32_t entry) {
    return static_cast<uint16_t>(image.byte(static_cast<uint16_t>(entry + 1)) |
                                 image.byte(static_cast<uint16_t>(entry + 2)) << 8);
}

bool takes_row(const memory_image& image, uint32_t first, uint32_t entries) {
    if (entries < MIN_JUMP_ROW) return false;
    const uint32_t end = first + entries * ENTRY_SIZE;
    bool two_places = false;
    const uint16_t one = target_at(image, first);
    for (uint32_t entry = first; entry < end; entry += ENTRY_SIZE) {
        const uint16_t target = target_at(image, entry);
        if (target != one) two_places = true;
        if (target >= first && target < end && (target - first) % ENTRY_SIZE != 0) return false;
    }
    return two_places;
}

}  // namespace

std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code) {
    std::vector<bool> entry(memory_image::SIZE, false);
    for (uint32_t at = 0; at + ENTRY_SIZE <= memory_image::SIZE; ++at) {
        const auto address = static_cast<uint16_t>(at);
        if (!image.loaded(address) || image.byte(address) != JP) continue;
        bool all_free = true;
        for (uint32_t i = 0; i < ENTRY_SIZE && all_free; ++i) {
            const auto byte = static_cast<uint16_t>(at + i);
            all_free = image.loaded(byte) && free(byte);
        }
        entry[at] = all_free && may_be_code(target_at(image, at));
    }
    // Each maximal run of entries in step is weighed once, so that a long
    // fill of 0xc3 costs no more than a short one.
    std::vector<jump_row> rows;
    for (uint32_t phase = 0; phase < ENTRY_SIZE; ++phase) {
        uint32_t at = phase;
        while (at < memory_image::SIZE) {
            uint32_t entries = 0;
            while (at + entries * ENTRY_SIZE < memory_image::SIZE &&
                   entry[at + entries * ENTRY_SIZE]) {
                ++entries;
            }
            if (takes_row(image, at, entries)) rows.push_back({static_cast<uint16_t>(at), entries});
            at += std::max<uint32_t>(entries, 1) * ENTRY_SIZE;
        }
    }
    // Rows out of step with each other may overlap: the first one stands.
    std::sort(rows.begin(), rows.end(),
              [](const jump_row& a, const jump_row& b) { return a.first < b.first; });
    std::vector<jump_row> kept;
    for (const jump_row& row : rows) {
        if (!kept.empty() && row.first < kept.back().first + kept.back().entries * ENTRY_SIZE) {
            continue;
        }
        kept.push_back(row);
    }
    return kept;
}

}  // namespace dir80_host
