// SPDX-License-Identifier: MIT
// Reading the module's option text as the module does: words apart by
// commas and blanks, the later of two words for one option winning.
#pragma once

#include <string_view>

namespace dir80_host {

// The state an option has after words, given the word that sets it, the
// word that clears it and its state before.
bool option_after(std::string_view words, std::string_view on, std::string_view off, bool before);

}  // namespace dir80_host
