// SPDX-License-Identifier: MIT
// Intel HEX input: data (00) and end-of-file (01) records, and the extended
// address records (02, 04) as long as the data stays inside 64 KiB. Start
// address records (03, 05) carry nothing to list and are skipped.
#pragma once

#include <string>
#include <string_view>

#include "image/memory_image.h"

namespace dir80_host {

// Loads the records of text, the content of file, into image. Throws
// input_error naming file and line for the first bad record.
void load_intel_hex(std::string_view text, const std::string& file, memory_image& image);

// Whether content starts, after blank lines, with a well-formed Intel HEX
// record (digits, byte count and checksum all agree): what a file of records
// under another name, or on standard input, shows.
bool looks_like_intel_hex(std::string_view content);

}  // namespace dir80_host
