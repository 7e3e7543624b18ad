// SPDX-License-Identifier: MIT
// CP/M system calls: "ld c,N" and then, in the same straight run of
// instructions with nothing between that changes c, "call 0x0005" (or the
// tail call "jp 0x0005") calls BDOS function N. Each such call gets a note
// naming the function.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/code_map.h"
#include "image/memory_image.h"

namespace dir80_host {

// "BDOS 9: print string" for the CP/M 2.2 functions, "BDOS N" for others.
std::string bdos_function_text(uint8_t function);

// Adds the note to every BDOS call of map whose function it can tell.
void note_bdos_calls(code_map& map, const memory_image& image);

}  // namespace dir80_host
