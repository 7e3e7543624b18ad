// SPDX-License-Identifier: MIT
// The names of the CP/M BDOS functions, by number: CP/M 2.2's, and CP/M 3's,
// which renames the auxiliary devices' functions and adds many more.
#pragma once

#include <cstdint>

namespace dir80_host {

// The name of function in CP/M cpm_version (2 or 3), or nullptr where that
// version has no such function.
const char* bdos_function_name(uint8_t function, int cpm_version);

}  // namespace dir80_host
