// SPDX-License-Identifier: MIT
#include "session.h"

namespace dir80 {

int32_t opt_sym = 1;
int32_t opt_op = 1;
int32_t opt_ill = 1;
int32_t opt_mtx = 0;

fetched_bytes fetched;

namespace {

// Stand-ins for callbacks a host left null, so that no read or lookup can
// jump to address zero.
int DIR80_CALLBACK refuse_every_read(uint32_t, uint8_t*) { return 0; }
int DIR80_CALLBACK no_symbols(uint32_t, char*, int32_t*) { return 0; }

}  // namespace

dir80_read_mem read_mem = refuse_every_read;
dir80_get_symbol get_symbol = no_symbols;

void install_callbacks(dir80_read_mem memory, dir80_get_symbol symbols) {
    read_mem = memory ? memory : refuse_every_read;
    get_symbol = symbols ? symbols : no_symbols;
}

}  // namespace dir80
