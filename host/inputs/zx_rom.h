// SPDX-License-Identifier: MIT
// The ROMs a Spectrum needs to load a tape as the machine does, where the
// user gives none: the free OpenSE BASIC of Debian's opense-basic, the 48K's
// ROM on its own, and on a 128K behind the stub that pages it in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/loaded_program.h"

namespace dir80_host {

struct spectrum_roms {
    std::vector<uint8_t> rom;        // the 48K's ROM, or the 128K's ROM 0
    std::vector<uint8_t> other_rom;  // the 128K's ROM 1; empty: rom serves both
    std::string name;                // what they are, for messages
};

// What to do without one, for messages.
constexpr const char* HOW_TO_GET_A_ROM =
    "give --rom FILE, a 16 KiB Spectrum ROM, or install Debian's opense-basic "
    "(apt install opense-basic), whose free ROM dir80 finds by itself";

// Where Debian's packages put Spectrum ROMs: $DIR80_SPECTRUM_ROMS when set,
// else /usr/share/spectrum-roms.
std::string spectrum_rom_folder();

bool free_spectrum_rom_installed();

// OpenSE BASIC for a machine of the kind; nothing where it is not
// installed. Throws input_error for a ROM file that is there but unusable.
std::optional<spectrum_roms> free_spectrum_roms(machine_kind kind);

}  // namespace dir80_host
