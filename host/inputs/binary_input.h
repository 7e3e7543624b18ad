// SPDX-License-Identifier: MIT
// Raw binary input: the file's bytes, as they stand, from an origin on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/memory_image.h"

namespace dir80_host {

// Loads content, the bytes of file, at origin. Throws input_error naming the
// file when it is empty or does not fit.
void load_binary(std::string_view content, uint32_t origin, const std::string& file,
                 memory_image& image);

}  // namespace dir80_host
