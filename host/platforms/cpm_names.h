// SPDX-License-Identifier: MIT
// CP/M's page zero as a program sees it: the warm boot at 0x0000, which a
// program jumps to when it is done, and the BDOS's entry at 0x0005.
#pragma once

#include <vector>

#include "platforms/platform_name.h"

namespace dir80_host {

const std::vector<platform_name>& cpm_names();

}  // namespace dir80_host
