// SPDX-License-Identifier: MIT
// The MSX2 SUB-ROM's entry points, by the names of the MSX2 technical
// handbook; programs reach them through the main BIOS's SUBROM and EXTROM
// with the address in IX.
#pragma once

#include <vector>

#include "platforms/platform_name.h"

namespace dir80_host {

const std::vector<platform_name>& msx_subrom_names();

}  // namespace dir80_host
