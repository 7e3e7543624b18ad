// SPDX-License-Identifier: MIT
// What a loader is told besides the bytes of its file: the name to report
// and to identify the format by, and the choices the command line made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/banked_image.h"

namespace dir80_host {

// --tape-block N or N@ADDR: a block to load, at the address its header
// gives or at the one given.
struct tape_block_choice {
    uint32_t block = 0;
    std::optional<uint32_t> address;
};

struct input_request {
    std::string file;
    uint32_t origin = 0;                // where binary input goes
    std::optional<uint32_t> page;       // the RAM bank a 128K snapshot shows at 0xc000
    std::vector<tape_block_choice> tape_blocks;  // the tape blocks to load; empty: every CODE block
    // A tape is kept whole, to run through the machine's own loaders,
    // instead of read for its CODE files.
    bool run_tapes = false;
    std::optional<mapper_kind> mapper;  // an MSX MegaROM's; none: told from its code
    bool one_bank = false;              // a 128K snapshot as the bank at 0xc000 alone (emulation)
};

}  // namespace dir80_host
