// SPDX-License-Identifier: MIT
// dir80 --version.
#pragma once

#include <ostream>

#include "command_line.h"

namespace dir80_host {

// Writes the program's version and the path of the module it loads, which
// it loads to show that it can. Returns the exit status; a module that
// cannot be found or loaded throws input_error after the version line.
int report_version(const settings& run_settings, const char* argv0, std::ostream& out);

}  // namespace dir80_host
