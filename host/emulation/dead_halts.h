// SPDX-License-Identifier: MIT
// A halt that nothing can end (interrupts disabled, or no interrupt to
// come) is where the processor stops: a run that ends there never runs the
// bytes after it. The tracer goes on past every halt, as an interrupt would
// return there; where only the emulated runs made a halt code and no run
// went on after it, what the tracer found past it is not code.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/code_map.h"
#include "image/memory_image.h"

namespace dir80_host {

// Turns back into data each instruction that only emulated roots reached,
// that no run executed, that the analysis without emulation (when given)
// does not find, and that is reached only by going on past one of the
// halts (or from instructions turned back so), with its references and
// remarks. executed is in address order.
void end_paths_at_final_halts(code_map& map, const memory_image& image,
                              const std::vector<uint16_t>& halts,
                              const std::vector<uint16_t>& executed,
                              const code_map* without_emulation = nullptr);

}  // namespace dir80_host
