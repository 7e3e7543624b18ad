// SPDX-License-Identifier: MIT
#include "inputs/binary_input.h"

#include "errors.h"

namespace dir80_host {

void load_binary(std::string_view content, uint32_t origin, const std::string& file,
                 memory_image& image) {
    if (content.empty()) throw input_error(file + ": the file is empty");
    image.load(origin, reinterpret_cast<const uint8_t*>(content.data()), content.size(), file,
               file);
}

}  // namespace dir80_host
