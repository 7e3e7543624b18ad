// SPDX-License-Identifier: MIT
// --emulate: one run of the emulator from each entry point, with a
// snapshot's registers where the input has them, and what the runs found,
// ready for the analysis.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "emulation/emulator.h"
#include "emulation/machine.h"
#include "image/memory_image.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

constexpr uint64_t DEFAULT_EMULATION_TSTATES = 50000000;

struct emulation_request {
    machine_setup setup;
    uint64_t tstates = DEFAULT_EMULATION_TSTATES;  // for all runs together
    // Loaded addresses, and on the MSX 0x0000, the reset, which runs the BIOS.
    std::vector<uint16_t> entries;
    // Of a program with banks (setup.banked): per entry, the bank of its
    // slot that a run from it starts with, or NO_BANK for the setup's.
    std::vector<bank_id> entry_banks;
    std::optional<cpu_registers> registers;  // a snapshot's
    // Routines the machine stands in for with a ret, which take in-line data.
    std::vector<inline_rule> stub_rules;
    // A CP/M program's BDOS: its version and the console's input.
    int cpm_version = 2;
    std::string console_input;
    bool show_console = false;  // each run's console output to the messages
};

// The machine as the first run left it, for writing its state.
struct run_end_state {
    cpu_registers registers;
    uint8_t paging = 0;                         // the 128K's port 0x7ffd
    std::vector<uint8_t> memory;                // 64 KiB as the processor saw it
    std::array<std::vector<uint8_t>, 8> banks;  // the 128K's RAM banks
};

struct emulation_findings {
    std::vector<uint16_t> executed;   // instruction starts, in address order
    std::vector<uint16_t> modified;   // image bytes a write changed
    std::vector<uint16_t> rewritten;  // instruction starts run from bytes the program wrote
    // The same in the banks of a program with banks (emulator.h), by bank
    // and offset, in bank order.
    std::vector<bank_mark> bank_executed;
    std::vector<bank_mark> bank_modified;
    std::vector<bank_mark> bank_rewritten;
    // Halts where a run ended because nothing could end them.
    std::vector<uint16_t> final_halts;
    size_t runs = 0;
    std::optional<run_end_state> first_run_end;
};

// Runs from the snapshot's PC first, when it lies in the image, then from
// each other entry; a run from an entry other than the snapshot's PC starts
// with the snapshot's other registers, or without one with every register
// zero. The runs share request.tstates: each gets an equal share of what
// the runs before it left. Tells messages how each run ended (the first
// few one by one, the rest counted; with show_console what the program
// wrote to the console), how the T-states were spent, a long run's
// progress once a second, and what it could not do: a PC outside the
// image, a Spectrum without its ROM, code run from bytes the program
// wrote, entries left when the T-states ran out.
emulation_findings emulate_program(const memory_image& image, const emulation_request& request,
                                   std::ostream& messages);

// The plain execution map: one instruction start a line, as 0x%04x.
std::string execution_map_text(const std::vector<uint16_t>& executed);

}  // namespace dir80_host
