// SPDX-License-Identifier: MIT
// One row of a platform's table of names: an address its documentation
// names, a routine's entry or a variable's first byte.
#pragma once

#include <cstdint>

namespace dir80_host {

struct platform_name {
    uint16_t address;
    const char* name;
};

}  // namespace dir80_host
