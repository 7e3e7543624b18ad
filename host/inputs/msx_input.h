// SPDX-License-Identifier: MIT
// MSX cartridge ROMs: a 16-byte header, "AB" and the addresses of the
// routines INIT, STATEMENT and DEVICE and of a BASIC program TEXT, each
// zero when absent.
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// True when content starts with the cartridge header's "AB".
bool looks_like_msx_cartridge(std::string_view content);

// Loads the cartridge content at 0x4000, or at 0x8000 when it is at most 16
// KiB and its header points there (as BASIC cartridges' TEXT does); 32 KiB
// span 0x4000-0xbfff. INIT, STATEMENT and DEVICE become entries labelled
// msx_init, msx_statement and msx_device, and TEXT the label msx_text: a
// BASIC program is not code to trace. The header becomes blocks: "AB" as
// text, the routine addresses as words, and TEXT (when set) and the
// reserved bytes as bytes. Throws input_error naming request.file for a missing "AB", a ROM
// over 32 KiB, or a header address outside the cartridge or all zero.
void load_msx_cartridge(std::string_view content, const input_request& request,
                        loaded_program& program);

}  // namespace dir80_host
