// SPDX-License-Identifier: MIT
#include "analysis/code_map.h"

#include <optional>

#include "analysis/cpu_reading.h"
#include "analysis/map_builder.h"
#include "common/address_wrap.h"
#include "image/numbers.h"

namespace dir80_host {

using dir80_common::wrap16;

code_map::code_map()
    : roles(memory_image::SIZE, byte_role::data),
      lengths(memory_image::SIZE, 0),
      origins(memory_image::SIZE, code_origin::traced),
      rules(memory_image::SIZE, guess_rule::none) {}

uint16_t code_map::start_covering(uint16_t address) const {
    while (roles[address] == byte_role::instruction_inside) address = wrap16(address - 1u);
    return address;
}

code_map trace_code(const module_api& module, const memory_image& image,
                    const std::vector<uint16_t>& entries, bool want_data_references) {
    analysis_request request;
    request.entries = entries;
    request.data_labels = want_data_references;
    request.guess = false;
    return trace_code(module, image, request);
}

std::array<size_t, 4> count_origins(const code_map& map) {
    std::array<size_t, 4> counts{};
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] == byte_role::instruction_start) {
            ++counts[static_cast<size_t>(map.origins[address])];
        }
    }
    return counts;
}

std::array<size_t, GUESS_RULES> count_rules(const code_map& map) {
    std::array<size_t, GUESS_RULES> counts{};
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] == byte_role::instruction_start &&
            map.origins[address] == code_origin::guessed) {
            ++counts[static_cast<size_t>(map.rules[address])];
        }
    }
    return counts;
}

const char* name_of(code_origin origin) {
    switch (origin) {
        case code_origin::traced: return "traced";
        case code_origin::guessed: return "guessed";
        case code_origin::mapped: return "mapped";
        case code_origin::emulated: return "emulated";
    }
    return "traced";
}

void note_references_outside(code_map& map, const memory_image& image, const symbol_table& named) {
    for (const code_reference& reference : map.code_references) {
        if (image.loaded(reference.target) || named.lookup(reference.target, 0)) continue;
        map.notes.push_back({reference.from, "not followed: " + hex16(reference.target) +
                                                 " lies outside the image"});
    }
    sort_by_address(map.notes);
}

code_map sweep_code(const module_api& module, const memory_image& image, const address_range& range,
                    bool want_data_references) {
    map_builder builder(module, image, want_data_references);
    uint32_t address = range.first;
    while (address <= range.last) {
        if (!image.loaded(address)) {
            const std::optional<uint32_t> next = image.next_loaded(address);
            if (!next) break;
            address = *next;
            continue;
        }
        const uint16_t at = wrap16(address);
        if (prefix_ignored_at(image, at)) {
            builder.claim(at, 1, false);
            address += 1;
            continue;
        }
        const uint32_t length = builder.decode(at);
        if (length == 0) {
            builder.note(at, "cannot decode: the instruction runs into unloaded memory");
            address += 1;
            continue;
        }
        // A linear listing decodes the bytes after a wrap once more in their
        // own right, so an instruction at the top claims only up to 0xffff.
        builder.claim(at, length, false);
        uint8_t bytes[TELLING_BYTES];
        builder.telling_bytes(at, length, bytes);
        builder.record_references(at, bytes, length);
        address += length;
    }
    return builder.finish();
}

}  // namespace dir80_host
