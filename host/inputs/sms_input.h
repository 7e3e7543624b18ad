// SPDX-License-Identifier: MIT
// Sega Master System and Game Gear cartridges (.sms, .gg): the ROM from
// 0x0000, its "TMR SEGA" header checked, and past 48 KiB its 16 KiB banks
// switched by the Sega mapper (registers 0xfffd-0xffff for the slots at
// 0x0000, 0x4000 and 0x8000).
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// Loads content: up to 48 KiB as one image from 0x0000, larger ROMs as
// banks, bank 0 at 0x0000, bank 1 at 0x4000 and the others at 0x8000 unless
// the code switches one into another slot with a constant. The reset, the
// interrupt routine (0x0038) and the NMI (0x0066) are entries. The header
// (at 0x7ff0, 0x3ff0 or 0x1ff0) is data; where its checksum or its size
// disagrees with the ROM, or it is missing, a warning says so. Throws
// input_error naming request.file for an empty ROM, one that is no whole
// number of banks past 48 KiB, or one of more than 256 banks.
void load_sms_cartridge(std::string_view content, const input_request& request,
                        loaded_program& program);

}  // namespace dir80_host
