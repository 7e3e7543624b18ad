// SPDX-License-Identifier: MIT
// Where a banked program's own addresses lie when the machine starts: the
// header's routines and the vectors are in the banks the reset (or the
// snapshot) shows.
#pragma once

#include <cstdint>
#include <optional>

#include "inputs/loaded_program.h"

namespace dir80_host {

// The bank that address shows at the start: NO_BANK in the fixed part
// (and for a program without banks), a bank of a switched slot, or none
// where the start shows there no bank that is listed there.
std::optional<bank_id> bank_at_start(const loaded_program& program, uint32_t address);

}  // namespace dir80_host
