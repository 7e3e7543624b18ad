// SPDX-License-Identifier: MIT
#include "control/control_places.h"

#include <algorithm>

namespace dir80_host {

line_placer::line_placer(const control_file& file) {
    lines_.reserve(file.blocks.size() + file.sub_blocks.size() + file.comments.size() + file.labels.size() +
                   file.settings.size() + file.kept.size());
    // Each kind of line comes in the file's order: each is merged in, and
    // only a kind out of order costs a sort.
    const auto by_place = [](const placed& a, const placed& b) { return a.place < b.place; };
    const auto merge_from = [&](size_t kind_start) {
        const auto start = lines_.begin() + static_cast<std::ptrdiff_t>(kind_start);
        if (!std::is_sorted(start, lines_.end(), by_place)) std::sort(start, lines_.end(), by_place);
        std::inplace_merge(lines_.begin(), start, lines_.end(), by_place);
    };
    for (const control_block& block : file.blocks) lines_.push_back({block.place, block.address, true});
    merge_from(0);
    size_t kind_start = lines_.size();
    for (const control_sub_block& sub : file.sub_blocks) lines_.push_back({sub.place, sub.address, false});
    merge_from(kind_start);
    kind_start = lines_.size();
    for (const control_comment& comment : file.comments) {
        if (comment.letter != 'E') lines_.push_back({comment.place, comment.address, false});
    }
    merge_from(kind_start);
    kind_start = lines_.size();
    for (const control_label& label : file.labels) lines_.push_back({label.place, label.address, false});
    merge_from(kind_start);
    kind_start = lines_.size();
    for (const control_setting& setting : file.settings) lines_.push_back({setting.place, setting.address, false});
    merge_from(kind_start);
    kind_start = lines_.size();
    for (const control_kept& kept : file.kept) {
        if (kept.letter == '@') lines_.push_back({kept.place, kept.address, false});
    }
    merge_from(kind_start);
    blocks_.reserve(file.blocks.size());
    for (uint32_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].block) blocks_.emplace_back(lines_[i].address, i);
    }
    // Each entry's lines by address, with the latest in the file's order
    // among those up to each.
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.reserve(lines_.size());
    entry_of_block_.reserve(blocks_.size());
    entry_end_.reserve(blocks_.size());
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const uint32_t start = blocks_[i].second;
        uint32_t end = start + 1;
        while (end < lines_.size() && !lines_[end].block) ++end;
        const auto first = static_cast<std::ptrdiff_t>(entries_.size());
        entry_of_block_.push_back(static_cast<uint32_t>(entries_.size()));
        // An entry's few lines, mostly in address order already: each is
        // moved back behind those of a higher address, which keeps lines of
        // one address in the file's order.
        for (uint32_t line = start; line < end; ++line) {
            const std::pair<uint32_t, uint32_t> item{lines_[line].address, line};
            const auto at = std::upper_bound(
                entries_.begin() + first, entries_.end(), item.first,
                [](uint32_t address, const auto& other) { return address < other.first; });
            entries_.insert(at, item);
        }
        uint32_t latest = start;
        for (auto it = entries_.begin() + first; it != entries_.end(); ++it) {
            latest = std::max(latest, it->second);
            it->second = latest;
        }
        entry_end_.push_back(static_cast<uint32_t>(entries_.size()));
    }
}

file_place line_placer::after(uint32_t address) const {
    // The block in force: the last written at the highest address not above.
    const auto holding = std::upper_bound(blocks_.begin(), blocks_.end(), address,
                                          [](uint32_t a, const auto& block) { return a < block.first; });
    if (holding == blocks_.begin()) return {0, 0};
    const size_t block = static_cast<size_t>(holding - blocks_.begin() - 1);
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(entry_of_block_[block]);
    const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(entry_end_[block]);
    const auto up_to = std::upper_bound(first, last, address,
                                        [](uint32_t a, const auto& line) { return a < line.first; });
    if (up_to == first) return lines_[blocks_[block].second].place;
    return lines_[(up_to - 1)->second].place;
}

file_place place_after(const control_file& file, uint32_t address) {
    return line_placer(file).after(address);
}

}  // namespace dir80_host
