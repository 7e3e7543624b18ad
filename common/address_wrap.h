// SPDX-License-Identifier: MIT
// The Z80's 16-bit address space: an address past 0xffff goes on at 0x0000.
#pragma once

#include <cstdint>

namespace dir80_common {

constexpr uint16_t wrap16(uint32_t address) { return static_cast<uint16_t>(address & 0xffff); }

}  // namespace dir80_common
