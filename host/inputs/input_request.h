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

struct input_request {
    std::string file;
    uint32_t origin = 0;                // where binary input goes
    std::optional<uint32_t> page;       // the RAM bank a 128K snapshot shows at 0xc000
    std::vector<uint32_t> tape_blocks;  // the tape blocks to load; empty: every CODE block
    std::optional<mapper_kind> mapper;  // an MSX MegaROM's; none: told from its code
    bool one_bank = false;              // a 128K snapshot as the bank at 0xc000 alone (emulation)
};

}  // namespace dir80_host
