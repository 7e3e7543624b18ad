// SPDX-License-Identifier: MIT
// MSX BASIC's BLOAD files (.bin): a byte 0xfe, the start, end and
// execution addresses of the bytes that follow, as BSAVE writes them.
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// True when content is a BLOAD file: 0xfe, a start no later than the end,
// and as many bytes after the header as they give, or up to a 128-byte
// record more (the disk pads some files so).
bool looks_like_bload_file(std::string_view content);

// Loads the bytes at their start, with the execution address an entry
// labelled bload_exec. Warns, naming request.file, where the header is odd:
// fewer bytes than it gives (those there are loaded), more (the rest is not
// loaded), or an execution address outside the bytes. Throws input_error
// for a header cut short or an end before the start.
void load_bload_file(std::string_view content, const input_request& request,
                     loaded_program& program);

}  // namespace dir80_host
