// SPDX-License-Identifier: MIT
// Rules every dir80 option follows, applied to the whole parser at once so
// that an option added later follows them too.
#pragma once

#include <CLI/CLI.hpp>

namespace dir80_host {

// Each use of an option takes exactly one value, so the arguments after it
// stay inputs (--entry 0x4000 rom.bin); an option that collects a list is
// given again for each value and is marked "(repeatable)" in the help. The
// help's option column shows the value's name alone, without CLI11's notes.
// Call it after the last option has been added.
void apply_option_conventions(CLI::App& app, std::size_t column_width);

}  // namespace dir80_host
