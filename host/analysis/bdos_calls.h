// SPDX-License-Identifier: MIT
// CP/M system calls: a call or jump to 0x0005, conditional or not, calls the
// BDOS function that register c holds. Where every way the traced code
// reaches the call gives c the same value (ld c,N; ld bc,N; ld a,N then
// ld c,a), the call gets a note naming the function.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/code_map.h"
#include "image/memory_image.h"

namespace dir80_host {

// "BDOS 9: print string" for the functions of the CP/M version given (2 or
// 3), "BDOS N" for others.
std::string bdos_function_text(uint8_t function, int cpm_version = 2);

// Adds the note to every BDOS call of map whose function it can tell.
void note_bdos_calls(code_map& map, const memory_image& image, int cpm_version = 2);

}  // namespace dir80_host
