// SPDX-License-Identifier: MIT
// The names a program's platform gives addresses, from the tables of its
// documentation: CP/M's page zero; on the MSX the main BIOS's entry points,
// the system variables and hooks of the work area, the disk system's, and
// in an image that is the MSX2 SUB-ROM ("CD" at 0x0000) the SUB-ROM's
// entries instead of the main BIOS's, in a disk interface's ROM its
// driver's. The user's symbols and the inputs' labels come first: these
// name only what nothing else names.
#pragma once

#include <vector>

#include "image/memory_image.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

std::vector<named_address> platform_names(program_system system, const memory_image& image);

// True where the image holds the MSX2 SUB-ROM: its header's "CD" at 0x0000.
bool holds_msx_subrom(const memory_image& image);

// True where the image holds a disk interface's ROM: a cartridge header at
// 0x4000 and the driver's six jumps after it.
bool holds_msx_disk_rom(const memory_image& image);

}  // namespace dir80_host
