// SPDX-License-Identifier: MIT
// What emulation adds to the analysis's map: remarks on the listed bytes the
// program changed while it ran (the listing still shows the loaded bytes),
// and the origin of each instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/code_map.h"

namespace dir80_host {

// Notes "modified at run time" on each instruction that holds a modified
// byte, and on the first byte of each run of modified data bytes, with the
// run's extent when it is longer than one byte. modified is in address
// order.
void note_run_time_changes(code_map& map, const std::vector<uint16_t>& modified);

// Emulated roots are traced before any guess, so that what ran is code
// whatever a guess would make of it; an instruction that the analysis
// without emulation finds the same way keeps that analysis's origin, and
// "emulated" is left to code that only the runs reached.
void credit_static_origins(code_map& map, const code_map& without_emulation);

}  // namespace dir80_host
