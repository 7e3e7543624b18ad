// SPDX-License-Identifier: MIT
// An input recording played back: the machine starts from the recording's
// snapshot and runs each frame's opcode fetches (counted as the refresh
// register counts them, prefixes and halts included), every port read
// getting the next recorded byte, with the maskable interrupt at the
// frame's end. What ran is seen against the listed image as an emulated
// run's is: an instruction start counts where the image holds the byte
// the processor ran.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "emulation/machine.h"
#include "image/memory_image.h"
#include "inputs/rzx_input.h"

namespace dir80_host {

struct playback_setup {
    machine_setup machine;  // the ROMs; the rest comes from the recording
    uint64_t limit = 0;     // the most T-states to run; 0: the whole recording
    // The bank the listed image shows at 0xc000 on a 128K, where it does.
    std::optional<uint8_t> listed_bank;
};

struct playback_result {
    std::vector<uint16_t> executed;   // instruction starts, in address order
    std::vector<uint16_t> modified;   // listed bytes that the run changed
    std::vector<uint16_t> rewritten;  // instruction starts run from bytes other than the listed
    uint32_t frames = 0;              // played through
    uint64_t instructions = 0;
    uint64_t tstates = 0;
    bool out_of_step = false;  // a frame's port reads did not match the run's
    bool time_bound = false;   // the limit came first
    uint16_t end_pc = 0;
};

playback_result play_recording(const memory_image& listed, input_recording& recording,
                               const playback_setup& setup);

}  // namespace dir80_host
