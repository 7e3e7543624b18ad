// What an instruction does to the flow of control, decided from its bytes:
// whether execution can go on with the next instruction, and whether a code
// reference it makes is a call or a jump.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dir80_host {

// True when execution never reaches the byte after the instruction: jp nn,
// jr e, jp (hl)/(ix)/(iy), ret, and reti, retn and retn's ED mirrors. A DD
// or FD prefix in front changes nothing, as on the processor. bytes holds
// the instruction's length bytes, as the module measured it.
bool ends_path(const uint8_t* bytes, size_t length);

// True for the opcodes whose code reference is a call: call nn, call cc,nn
// and the restarts.
bool is_call(uint8_t opcode);

}  // namespace dir80_host
