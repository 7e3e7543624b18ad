// SPDX-License-Identifier: MIT
// What the MSX machine runs beside the image: its BIOS (the image's own
// where it holds one at 0x0000, else the ROM --rom names, else C-BIOS's
// main ROM as Debian's cbios installs it), C-BIOS's logo ROM in slot 0
// beside C-BIOS's main ROM, as C-BIOS's machines have it, and the
// cartridge in slot 1; and how its runs start: a cartridge's from the
// reset, where the BIOS finds the cartridge and calls its INIT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulation/machine.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// Where Debian's cbios puts C-BIOS's MSX1 ROMs.
extern const char* const CBIOS_MAIN_ROM;
extern const char* const CBIOS_LOGO_ROM;

// Fills setup's MSX part for program. Throws input_error for a --rom file
// that is no BIOS and where no BIOS is to be had, usage_error for --rom
// where the image holds the BIOS.
void prepare_msx_machine(const loaded_program& program, const std::string& rom_file,
                         machine_setup& setup);

// The starts of the runs: the reset instead of a cartridge's INIT, which
// the BIOS calls, where the BIOS is not the image's; the other entries as
// they are.
std::vector<uint16_t> msx_run_starts(const loaded_program& program,
                                     const std::vector<uint16_t>& entries);

}  // namespace dir80_host
