// SPDX-License-Identifier: MIT
// Emulator snapshots (.sna, .z80 and .szx, read through libspectrum):
// the memory as the processor saw it, its registers, and its PC (and, in
// interrupt mode 2, the interrupt routine) as entry points.
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

struct libspectrum_snap;

namespace dir80_host {

// Loads the snapshot content into program: on 48K machines RAM at
// 0x4000-0xffff; on 128K machines banks 5 and 2 at 0x4000 and 0x8000 and at
// 0xc000 the bank paged in (or request.page), or the four banks of a +2A/+3
// all-RAM configuration. ROM is not part of a snapshot. The PC and the IM 2
// routine are entries unless they lie in a bank that --page replaced. Throws
// input_error naming request.file when libspectrum cannot read it or a bank
// is missing.
void load_snapshot(std::string_view content, const input_request& request, loaded_program& program);

// The same, for a snapshot libspectrum has read already (one an input
// recording holds).
void load_snap(libspectrum_snap* snap, const input_request& request, loaded_program& program);

}  // namespace dir80_host
