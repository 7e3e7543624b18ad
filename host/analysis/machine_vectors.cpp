// SPDX-License-Identifier: MIT
#include "analysis/machine_vectors.h"

#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr uint16_t NMI = 0x0066;
constexpr uint32_t FILL_RUN = 8;
constexpr uint16_t FLOATING_BUS = 0xff;

bool looks_like_code(const memory_image& image, uint16_t address,
                     const std::function<bool(uint16_t)>& path) {
    if (!image.loaded(address) || image.byte(address) == 0xff) return false;
    bool fill = true;
    for (uint32_t i = 1; i < FILL_RUN && fill; ++i) {
        const auto at = static_cast<uint16_t>(address + i);
        fill = image.loaded(at) && image.byte(at) == image.byte(address);
    }
    return !fill && path(address);
}

}  // namespace

std::vector<machine_vector> plausible_vectors(const memory_image& image,
                                              const std::function<bool(uint16_t)>& path) {
    std::vector<machine_vector> vectors;
    for (uint16_t restart = 0x08; restart <= 0x38; restart += 8) {
        if (looks_like_code(image, restart, path)) {
            vectors.push_back({restart, "restart " + hex16(restart) + ", an entry of the machine"});
        }
    }
    if (looks_like_code(image, NMI, path)) {
        vectors.push_back({NMI, "the NMI's entry " + hex16(NMI)});
    }
    return vectors;
}

std::optional<uint16_t> im2_handler(const memory_image& image, uint16_t table) {
    const auto low = static_cast<uint16_t>(table + FLOATING_BUS);
    const auto high = static_cast<uint16_t>(low + 1);
    if (!image.loaded(low) || !image.loaded(high)) return std::nullopt;
    return static_cast<uint16_t>(image.byte(low) | image.byte(high) << 8);
}

}  // namespace dir80_host
