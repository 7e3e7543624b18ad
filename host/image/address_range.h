// SPDX-License-Identifier: MIT
// The addresses to list: --start with --end or --length, checked against
// the address space and the loaded image; by default all of the image.
#pragma once

#include <cstdint>
#include <optional>

#include "image/memory_image.h"

namespace dir80_host {

struct address_range {
    uint32_t first;
    uint32_t last;  // inclusive
};

struct range_request {
    std::optional<uint32_t> start;
    std::optional<uint32_t> end;  // inclusive
    std::optional<uint32_t> length;
};

// Throws usage_error for an address outside 0x0000-0xffff, an empty or
// reversed range, or a range that holds no loaded byte.
address_range resolve_range(const range_request& request, const memory_image& image);

}  // namespace dir80_host
