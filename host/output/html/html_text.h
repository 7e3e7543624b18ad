// SPDX-License-Identifier: MIT
// Text placed into a page. Names, comments and the module's own lines may
// hold any character, so every one that could open markup or close an
// attribute value is written as a character reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/numbers.h"

namespace dir80_host {

// Appends text with &, <, >, " and ' escaped; safe in content and in
// quoted attribute values alike. A control character other than a line break
// or a tab (a file's name in the title may hold one) is spelled out as \xNN.
void append_escaped(std::string& out, std::string_view text);

}  // namespace dir80_host
