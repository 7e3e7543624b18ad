// SPDX-License-Identifier: MIT
// Where a long output's text goes piece by piece, so that it is never held
// whole.
#pragma once

#include <functional>
#include <string_view>

namespace dir80_host {

// Takes the next piece of a text; the pieces come in order.
using text_sink = std::function<void(std::string_view piece)>;

}  // namespace dir80_host
