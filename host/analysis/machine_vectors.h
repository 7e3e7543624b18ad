// SPDX-License-Identifier: MIT
// What the processor itself calls in a ROM at 0x0000: the restarts at
// 0x08-0x38 and the NMI at 0x0066, and the handler an IM 2 table points at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

struct machine_vector {
    uint16_t address;
    std::string what;  // "restart 0x28, an entry of the machine"
};

// The restarts and the NMI whose bytes look like code: loaded, not a fill
// (eight equal bytes), not 0xff (a restart to 0x38 that loops on itself at
// 0x38), and where path, the caller's trial of the instructions from there,
// finds them fit.
std::vector<machine_vector> plausible_vectors(const memory_image& image,
                                              const std::function<bool(uint16_t)>& path);

// Where an interrupt in mode 2 goes with the vector table at table (I * 256):
// the word at table + 0xff, which a data bus left floating (0xff) selects;
// none where that word is not loaded.
std::optional<uint16_t> im2_handler(const memory_image& image, uint16_t table);

}  // namespace dir80_host
