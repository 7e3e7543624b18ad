// SPDX-License-Identifier: MIT
// The byte column that starts a line with the op option: "@", the hex digits
// of an instruction's first bytes, blanks to a fixed width. The host writes
// the same column for its data lines, so that both line up.
#pragma once

#include <cstddef>

namespace dir80_common {

constexpr size_t BYTE_COLUMN_WIDTH = 10;
constexpr size_t BYTE_COLUMN_BYTES = 4;

}  // namespace dir80_common
