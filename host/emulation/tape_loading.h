// SPDX-License-Identifier: MIT
// A tape loaded as the Spectrum loads it: the machine boots its ROM, LOAD ""
// is typed into the edit line (or the 128K menu's tape loader chosen), and
// the tape plays into the EAR bit of port 0xfe, so that the BASIC loader,
// machine-code loaders and turbo loaders run as written. Blocks of standard
// timing go whole to the ROM's LD-BYTES wherever a loader calls it; the
// tape plays edge by edge while a loader listens (a read of port 0xfe
// within 500 T-states of the last with B counted on by one, as Fuse
// detects loaders), and stops when it no longer does.
//
// Loading ends when the program starts: execution enters code that a block
// of the tape brought, that had not run before, once no loader reads the
// tape any more. Every byte written while the tape is read belongs to the
// block being read (or last read); code from a block whose bytes run
// before a later read is a loader's. The state at that first instruction
// is the result. A program that starts while blocks are left on the tape
// is taken once the loaders have been quiet for five seconds of the
// machine's time; so is the first new instruction after the last read,
// where no block's code starts afresh.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "inputs/loaded_program.h"
#include "inputs/tape_file.h"

namespace dir80_host {

struct tape_loading_setup {
    machine_kind kind = machine_kind::spectrum48;
    std::vector<uint8_t> rom;        // 16 KiB: the 48K's ROM, or the 128K's ROM 0
    std::vector<uint8_t> other_rom;  // the 128K's ROM 1, or empty: rom serves both
    uint64_t limit = 0;  // the most T-states to run; 0: the tape's length and a minute more
};

enum class loading_end : uint8_t {
    program_started,
    stalled,     // no loader reads the tape any more, and no program started
    time_bound,  // the T-states allowed were spent first
};

// What became of a block of the tape.
enum class block_fate : uint8_t {
    not_reached,  // the tape never got to it
    delivered,    // handed whole to the ROM's loader
    passed_over,  // handed to the ROM's loader, which refused it (another flag, a bad checksum)
    played,       // its signal played through to a loader
    cut_short,    // its signal began, and the loader stopped listening
};

struct tape_loading_result {
    loading_end end = loading_end::stalled;
    bool program_found = false;  // the state is that of a program's start
    cpu_registers registers;
    uint8_t port_7ffd = 0;
    std::vector<uint8_t> memory;                // 0x4000-0xffff as the processor sees it
    std::array<std::vector<uint8_t>, 8> banks;  // the 128K's RAM banks; empty on the 48K
    // The instruction starts the ROM and the loaders ran before the
    // program started, in address order, with the byte each began with.
    std::vector<std::pair<uint16_t, uint8_t>> loader_code;
    std::vector<block_fate> blocks;  // one per block of the tape
    size_t tape_position = 0;        // the block the tape stood at
    uint64_t tstates = 0;            // the machine's, up to the result
    uint64_t tape_tstates = 0;       // of signal played
    uint64_t limit = 0;              // the T-states allowed
    // The ROM's last report (its ERR_NR system variable plus one: 0 for
    // "0 OK", 27 for "R Tape loading error").
    uint8_t basic_report = 0;
    bool rom_never_loaded = false;  // no loader ever asked for the tape
    bool load_typed = false;        // the ROM reached its editor, and LOAD "" was typed
};

// Called about once a second with the machine's T-states so far, the
// block the tape stands at and the tape's T-states played.
using loading_progress = std::function<void(uint64_t tstates, size_t block, uint64_t tape_tstates)>;

tape_loading_result load_through_machine(tape_file& tape, const tape_loading_setup& setup,
                                         const loading_progress& progress = nullptr);

}  // namespace dir80_host
