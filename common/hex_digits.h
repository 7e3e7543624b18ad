// SPDX-License-Identifier: MIT
// The digits of every hexadecimal number that dir80 writes, lower case, as
// the module's output has them.
#pragma once

namespace dir80_common {

inline constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace dir80_common
