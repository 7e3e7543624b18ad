// SPDX-License-Identifier: MIT
// --emulate: one run of the emulator from each entry point, with a
// snapshot's registers where the input has them, and what the runs found,
// ready for the analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "emulation/machine.h"
#include "image/memory_image.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

constexpr uint64_t DEFAULT_EMULATION_TSTATES = 50000000;

struct emulation_request {
    machine_setup setup;
    uint64_t tstates = DEFAULT_EMULATION_TSTATES;  // for all runs together
    std::vector<uint16_t> entries;                 // loaded addresses
    std::optional<cpu_registers> registers;        // a snapshot's
};

struct emulation_findings {
    std::vector<uint16_t> executed;   // instruction starts, in address order
    std::vector<uint16_t> modified;   // image bytes a write changed
    std::vector<uint16_t> rewritten;  // instruction starts run from bytes the program wrote
    size_t runs = 0;
};

// Runs from the snapshot's PC first, when it lies in the image, then from
// each other entry; a run from an entry other than the snapshot's PC starts
// with the snapshot's other registers, or without one with every register
// zero. The runs share request.tstates: each gets an equal share of what
// the runs before it left. Tells messages how each run ended (the first
// few one by one, the rest counted), how the T-states were spent, a long
// run's progress once a second, and what it could not do: a PC outside the
// image, a Spectrum without its ROM, code run from bytes the program wrote,
// entries left when the T-states ran out.
emulation_findings emulate_program(const memory_image& image, const emulation_request& request,
                                   std::ostream& messages);

// The plain execution map: one instruction start a line, as 0x%04x.
std::string execution_map_text(const std::vector<uint16_t>& executed);

}  // namespace dir80_host
