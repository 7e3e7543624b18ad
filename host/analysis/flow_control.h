// SPDX-License-Identifier: MIT
// What an instruction does to the flow of control, decided from its bytes:
// whether execution can go on with the next instruction, and whether a code
// reference it makes is a call or a jump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace dir80_host {

// True when execution never reaches the byte after the instruction: jp nn,
// jr e, jp (hl)/(ix)/(iy), ret, and reti, retn and retn's ED mirrors. A DD
// or FD prefix in front changes nothing, as on the processor. bytes holds
// the instruction's length bytes, as the module measured it.
bool ends_path(const uint8_t* bytes, size_t length);

// True for the opcodes whose code reference is a call: call nn, call cc,nn
// and the restarts.
bool is_call(uint8_t opcode);

// The opcode of an instruction: its first byte, or the one after a DD or FD
// prefix, which changes nothing for calls, restarts and jumps.
uint8_t opcode_after_prefix(const uint8_t* bytes, size_t length);

// The address an instruction reads or writes memory at, given in its bytes:
// ld a,(nn), ld (nn),a, ld rr,(nn) and ld (nn),rr, the ED and index forms too.
std::optional<uint16_t> memory_operand(const uint8_t* bytes, size_t length);

// True for jp nn and jr e, with or without a DD or FD prefix: a jump that
// always goes to one fixed place.
bool is_unconditional_jump(const uint8_t* bytes, size_t length);

// True when the instruction always goes on with the next and goes nowhere
// else: no jump, call, restart, return, djnz or halt of any kind.
bool goes_straight_on(const uint8_t* bytes, size_t length);

}  // namespace dir80_host
