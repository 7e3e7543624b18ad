// SPDX-License-Identifier: MIT
#include "analysis/table_reading.h"

#include <algorithm>

namespace dir80_host {

namespace {

bool keyed(dispatch_entries kind) {
    return kind == dispatch_entries::keyed_words || kind == dispatch_entries::keyed_offsets;
}

}  // namespace

uint32_t entry_size(dispatch_entries kind) {
    switch (kind) {
        case dispatch_entries::words:
            return 2;
        case dispatch_entries::keyed_words:
            return 3;
        case dispatch_entries::keyed_offsets:
            return 2;
        case dispatch_entries::target:
            return 0;
        default:
            return 1;
    }
}

read_table read_code_table(const memory_image& image, uint16_t start, dispatch_entries kind,
                           uint32_t count, const table_probe& probe) {
    read_table table;
    const uint32_t size = entry_size(kind);
    if (size == 0) return table;
    uint32_t limit = memory_image::SIZE;  // the nearest target ahead bounds the table
    for (uint32_t at = start; count == 0 || table.entries.size() < count; at += size) {
        if (count == 0 && at >= limit) break;
        const auto first = static_cast<uint16_t>(at);
        if (keyed(kind) && at < memory_image::SIZE && probe.free(first) && image.byte(first) == 0 &&
            !table.entries.empty()) {
            table.length = at + 1 - start;  // the zero that closes it
            return table;
        }
        if (at + size > memory_image::SIZE) break;
        bool usable = true;
        for (uint32_t i = 0; i < size && usable; ++i) {
            const auto byte = static_cast<uint16_t>(at + i);
            usable = probe.free(byte) && (count > 0 || at + i == start || !probe.referenced(byte));
        }
        if (!usable) break;
        const uint32_t value_at = keyed(kind) ? at + 1 : at;
        const auto low = static_cast<uint16_t>(value_at);
        uint32_t target = 0;
        switch (kind) {
            case dispatch_entries::words:
            case dispatch_entries::keyed_words:
                target = static_cast<uint32_t>(
                    image.byte(low) | image.byte(static_cast<uint16_t>(value_at + 1)) << 8);
                break;
            case dispatch_entries::start_offsets:
                target = start + image.byte(low);
                break;
            default:
                if (image.byte(low) == 0)
                    target = memory_image::SIZE;  // names itself
                else
                    target = value_at + image.byte(low);
                break;
        }
        if (keyed(kind) && image.byte(first) == 0) break;
        if (target >= memory_image::SIZE) break;
        const auto code = static_cast<uint16_t>(target);
        if (code >= start && code < at + size) break;
        if (!probe.may_be_code(code)) break;
        if (code >= at + size) limit = std::min(limit, target);
        table.entries.push_back({first, size, code});
        table.length = at + size - start;
    }
    return table;
}

}  // namespace dir80_host
