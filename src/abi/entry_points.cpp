// SPDX-License-Identifier: MIT
// The six exported entry points. Only the low 16 bits of an address count.
#include "abi/session_decoder.h"
#include "dir80.h"
#include "engine/driver.h"
#include "engine/z80dis.h"

using dir80::session_decoder;
using dir80::z80dis;

extern "C" {

DIR80_EXPORT int DIR80_CALL vodis_init(dir80_read_mem read_mem, dir80_get_symbol get_symbol,
                                       int32_t*) {
    dir80::start_session(read_mem, get_symbol);
    return 1;
}

DIR80_EXPORT int DIR80_CALL vodis_disassemble(uint32_t address, int32_t* length, char* text) {
    // The session's decoder is a z80dis: its driver runs here directly. Before
    // the first vodis_init every read is refused, so the call fails without
    // the decoder being read.
    const int count = dir80::drive(dir80::current_decoder, static_cast<uint16_t>(address), text);
    if (count == 0) return 0;
    *length = count;
    return 1;
}

DIR80_EXPORT int DIR80_CALL vodis_ref_code(uint32_t address, int32_t* target) {
    z80dis* decoder = session_decoder();
    uint16_t result;
    if (!decoder || !decoder->ref_code(static_cast<uint16_t>(address), &result)) return 0;
    *target = result;
    return 1;
}

DIR80_EXPORT int DIR80_CALL vodis_ref_data(uint32_t address, int32_t* value) {
    z80dis* decoder = session_decoder();
    uint16_t result;
    if (!decoder || !decoder->ref_data(static_cast<uint16_t>(address), &result)) return 0;
    *value = result;
    return 1;
}

DIR80_EXPORT void DIR80_CALL vodis_term(void) {}

}  // extern "C"
