// SPDX-License-Identifier: MIT
// Blank memory: no program runs this many nops (zero bytes) one after
// another on purpose, but a processor or a path that has lost its way runs
// on through every blank byte. The emulator ends a run there, and tracing
// ends a path there.
#pragma once

#include <cstdint>

namespace dir80_host {

constexpr uint32_t NOP_SLIDE = 256;

}  // namespace dir80_host
