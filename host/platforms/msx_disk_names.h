// SPDX-License-Identifier: MIT
// The MSX disk system: the entry of Disk BASIC's BDOS in the work area,
// which programs call with the function in C as a CP/M program calls
// 0x0005, the disk system's own variables there, and the entries that a
// disk interface's ROM (a cartridge at 0x4000) keeps for its driver.
#pragma once

#include <vector>

#include "platforms/platform_name.h"

namespace dir80_host {

// Named for every MSX program.
const std::vector<platform_name>& msx_disk_system_names();
// Named in a disk interface's ROM.
const std::vector<platform_name>& msx_disk_rom_names();

}  // namespace dir80_host
