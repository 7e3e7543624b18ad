// Reading the input files into the memory image: raw binaries at an origin,
// Intel HEX by its own addresses, several files into one image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory_image.h"

namespace dir80_host {

enum class input_format { automatic, binary, intel_hex };

struct input_source {
    std::string file;
    std::optional<uint32_t> origin;  // from FILE@ORIGIN
};

// Splits FILE@ORIGIN when the text after the last "@" is a number; any
// other argument is a file name as it stands.
input_source parse_input_argument(const std::string& argument);

// Intel HEX for the names .hex, .ihx, .ihex and .ihe (in any case), raw
// binary otherwise.
input_format format_for(const std::string& file);

// The whole content of file. Throws input_error naming the file.
std::string read_file(const std::string& file);

// Loads one input: binary at its own origin or else default_origin, Intel
// HEX at the addresses of its records. Throws input_error or usage_error.
void load_input(const input_source& input, input_format format, uint32_t default_origin,
                memory_image& image);

}  // namespace dir80_host
