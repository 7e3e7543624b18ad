// SPDX-License-Identifier: MIT
// A module that lacks most entry points, for the host's loading errors.
#include "dir80.h"

extern "C" __attribute__((visibility("default"))) int vodis_init(dir80_read_mem, dir80_get_symbol,
                                                                 int32_t*) {
    return 1;
}
