// SPDX-License-Identifier: MIT
// The picture of the whole 64 KiB at the top of a page: one bar per 8 KiB,
// each run of code, data, text, unused bytes or unloaded memory in its own
// colour and, where the page has a line for it, a link to that line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/banked_image.h"
#include "image/memory_image.h"

namespace dir80_host {

enum class region_kind : uint8_t { code, data, text, unused, not_loaded };

// The name of a kind on the page, also its class in the picture.
const char* region_kind_name(region_kind kind);

struct map_region {
    uint16_t first;
    uint32_t length;
    region_kind kind;
};

// At least this many equal data bytes in a row are fill, when nothing
// refers into them.
constexpr uint32_t MIN_UNUSED_RUN = 16;

// Turns each run of at least MIN_UNUSED_RUN equal bytes of kind data into
// unused, unless an address in it is referred to (referred holds a flag per
// address). kinds holds a kind per address.
void mark_unused(std::vector<region_kind>& kinds, const memory_image& image,
                 const std::vector<bool>& referred);

// The runs of one kind in kinds, over the whole address space, in order.
std::vector<map_region> map_regions(const std::vector<region_kind>& kinds);

// The part of the address space a picture shows: all of it, or a bank's
// slot, whose addresses carry the bank.
struct map_span {
    uint32_t first = 0;
    uint32_t size = memory_image::SIZE;
    bank_id bank = NO_BANK;
};

// Appends the picture as inline SVG, and its legend; hrefs holds for each
// region the fragment it links to ("#a4000"), or an empty one for none.
// Only the bars of span are drawn, and the regions within it counted.
void append_memory_map(std::string& out, const std::vector<map_region>& regions,
                       const std::vector<std::string>& hrefs, const map_span& span = {});

}  // namespace dir80_host
