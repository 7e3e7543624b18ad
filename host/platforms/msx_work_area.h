// SPDX-License-Identifier: MIT
// The MSX's system work area in page 3 of the RAM, 0xf380 up: the BIOS's
// and BASIC's variables, the hooks they call on their way (H.TIMI, the
// timer interrupt's, and the rest) and the MSX2's additions, by the names
// of the MSX2 technical handbook's work area listing.
#pragma once

#include <vector>

#include "platforms/platform_name.h"

namespace dir80_host {

const std::vector<platform_name>& msx_work_area_names();

}  // namespace dir80_host
