// SPDX-License-Identifier: MIT
// The two disassemblers' hosts over one shared memory image. Both memory
// callbacks cost the same: one array lookup.
#pragma once

#include <cstdint>

#include "dir80.h"
#include "sample_images.h"

namespace dir80_bench {

// The image both disassemblers read.
extern image memory;

// dir80's memory callback.
int DIR80_CALLBACK module_read_mem(uint32_t address, uint8_t* value);

// dir80's symbol callbacks: one that knows no symbols, and one that names one
// address in sixteen ("l_4000" for 0x4000) from a table built in advance.
int DIR80_CALLBACK no_symbols(uint32_t address, char* name, int32_t* offset);
int DIR80_CALLBACK one_name_in_sixteen(uint32_t address, char* name, int32_t* offset);

// z80ex_dasm's memory callback.
uint8_t z80ex_read_byte(uint16_t address, void* user_data);

}  // namespace dir80_bench
