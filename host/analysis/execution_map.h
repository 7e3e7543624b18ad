// SPDX-License-Identifier: MIT
// Execution maps: the addresses at which an emulator saw instructions start,
// in the forms emulators write them.
//  - text, one address a line, hexadecimal (0x4000, $4000, 4000h) or
//    decimal; Fuse's profiler writes "0x4000,123" (address, T-states spent),
//    and any line with more columns (split by commas, blanks or tabs) gives
//    its address in the first. Blank lines and lines starting with "#" or
//    ";" are skipped. Where a bare number of the file holds a letter a-f
//    (C000), every bare number of that file is read as hexadecimal.
//  - the 8 KiB bitmap of profile2map and the Z80 emulator's .map files:
//    one bit an address, bit n of byte k standing for address 8k+n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dir80_host {

// The addresses of a map, in the file's order. Throws input_error naming
// file and line for a line whose first field is not an address of 64 KiB.
std::vector<uint16_t> parse_execution_map(std::string_view content, const std::string& file);

}  // namespace dir80_host
