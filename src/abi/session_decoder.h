// SPDX-License-Identifier: MIT
// The session's one decoder, which the entry points start and drive. It
// lives beside them, above the engine that defines it.
#pragma once

#include "dir80.h"

#pragma GCC visibility push(hidden)

namespace dir80 {

class z80dis;

// The session's decoder, or null before the first vodis_init. Inline, as
// every rendering starts here.
extern z80dis* current_decoder;
inline z80dis* session_decoder() { return current_decoder; }

// Installs the host's callbacks and builds a fresh decoder in place of the
// session's last one.
void start_session(dir80_read_mem memory, dir80_get_symbol symbols);

}  // namespace dir80

#pragma GCC visibility pop
