// SPDX-License-Identifier: MIT
// Intel HEX input: data (00) and end-of-file (01) records, the extended
// address records (02, 04) as long as the data stays inside 64 KiB, and the
// start address records (03, 05), whose address is where the program starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/memory_image.h"

namespace dir80_host {

// Where the data of a kind of program must lie, and what that place is.
struct hex_bounds {
    uint32_t first;
    uint32_t last;
    const char* place;  // "the CP/M program area"
};

// Loads the records of text, the content of file, into image, and returns
// the start address its start address record gives, if any. Throws
// input_error naming file and line for the first bad record, for a data
// record outside bounds (when given), and for a start address outside 64
// KiB or a second one that differs.
std::optional<uint16_t> load_intel_hex(std::string_view text, const std::string& file,
                                       memory_image& image, const hex_bounds* bounds = nullptr);

// Whether content starts, after blank lines, with a well-formed Intel HEX
// record (digits, byte count and checksum all agree): what a file of records
// under another name, or on standard input, shows.
bool looks_like_intel_hex(std::string_view content);

}  // namespace dir80_host
