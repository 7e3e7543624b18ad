// SPDX-License-Identifier: MIT
// CP/M programs (.com, or Intel HEX records as compilers write them): loaded
// at 0x0100 and started there, with the BDOS entry at 0x0005 named so that
// calls to it read as such.
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// The most a .com file can hold: 0x0100 up to the top of memory.
constexpr size_t CPM_PROGRAM_LIMIT = 0xff00;

// Loads content at 0x0100 with the entry 0x0100 and the label "bdos" for
// 0x0005; content that is Intel HEX records loads where they say, all inside
// 0x0100-0xfeff, and a start address record adds its entry. Throws
// input_error naming request.file when content is empty or larger than
// CPM_PROGRAM_LIMIT, or for records that are bad, load nothing or lie
// outside that area.
void load_cpm_program(std::string_view content, const input_request& request,
                      loaded_program& program);

}  // namespace dir80_host
