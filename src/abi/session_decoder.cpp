// SPDX-License-Identifier: MIT
#include "abi/session_decoder.h"

#include <new>

#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

// The decoder lives in static storage: a repeated vodis_init rebuilds it in
// place, so nothing leaks and no allocation can fail inside the host. Plain
// bytes rather than an object, so that loading and unloading the module runs
// no code.
alignas(z80dis) unsigned char decoder_storage[sizeof(z80dis)];

}  // namespace

z80dis* current_decoder = nullptr;

void start_session(dir80_read_mem memory, dir80_get_symbol symbols) {
    install_callbacks(memory, symbols);
    if (current_decoder) current_decoder->~z80dis();
    current_decoder = new (decoder_storage) z80dis();
}

}  // namespace dir80
