// SPDX-License-Identifier: MIT
// The MSX BIOS's entry points in page 0 of the main ROM, by the names of
// the MSX and MSX2 technical handbooks, and the constants the ROM keeps
// before them (the font's address, the video processor's ports, the
// version bytes).
#pragma once

#include <vector>

#include "platforms/platform_name.h"

namespace dir80_host {

const std::vector<platform_name>& msx_bios_names();

}  // namespace dir80_host
