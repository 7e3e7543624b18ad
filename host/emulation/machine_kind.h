// SPDX-License-Identifier: MIT
// The names and timing of the machines a program can be run on: all-RAM
// memory with idle ports, a ZX Spectrum 48K or 128K with its ROM, its ULA's
// interrupt and the 128K's paging, or an MSX1 with its slots and its video
// processor's interrupt.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "inputs/loaded_program.h"

namespace dir80_host {

// The kind of the name given on the command line (plain, spectrum48,
// spectrum128, msx), or nothing for another name.
std::optional<machine_kind> machine_named(std::string_view name);

// The model's name: plain for every kind that is not a Spectrum.
std::string_view name_of(machine_kind kind);

bool is_spectrum(machine_kind kind);

// The T-states from one frame's interrupt to the next, and how long the
// interrupt line stays active; 0 for a machine without an interrupt source,
// and for the MSX's length, whose line stays up until the program reads the
// video processor's status.
uint32_t frame_length(machine_kind kind);
uint32_t interrupt_length(machine_kind kind);

}  // namespace dir80_host
