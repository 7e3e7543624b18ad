// SPDX-License-Identifier: MIT
// Measures the calling convention of a function from the outside.
#pragma once

#include <cstdint>

extern "C" {

// Pushes count 32-bit arguments (args[0] last, so it ends up first, as a C
// caller pushes them), calls fn, stores its 32-bit result in *result and
// returns how many bytes of those arguments are gone from the stack once fn
// has returned: 4 * count for a function that removes its own arguments,
// 0 for one that leaves them to its caller.
uint32_t __cdecl stack_probe_call(const void* fn, const uint32_t* args, uint32_t count,
                                  uint32_t* result);
}
