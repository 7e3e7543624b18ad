// SPDX-License-Identifier: MIT
// Routines the emulator serves itself where the machine holds no code for
// them: an operating system's entry that a program calls (CP/M's BDOS), or
// a stand-in for a ROM routine that is not loaded. Each sees and sets the
// processor's registers and the machine's memory, then returns to its
// caller as a ret would, or ends the run.
#pragma once

#include <cstdint>

#include "emulation/machine.h"

namespace dir80_host {

struct call_registers {
    uint16_t af = 0, bc = 0, de = 0, hl = 0, sp = 0, pc = 0;

    uint8_t a() const { return static_cast<uint8_t>(af >> 8); }
    uint8_t c() const { return static_cast<uint8_t>(bc); }
    uint8_t e() const { return static_cast<uint8_t>(de); }
    void set_a(uint8_t value) { af = static_cast<uint16_t>(value << 8 | (af & 0xff)); }
};

enum class call_result : uint8_t { returned, ended_run };

class system_calls {
public:
    virtual ~system_calls() = default;
    // Whether a call that reaches address is served here.
    virtual bool serves(uint16_t address) const = 0;
    // Serves it: the registers as the processor holds them, pc at address;
    // sets them as the routine leaves them, pc where the processor goes on.
    virtual call_result serve(call_registers& registers, machine& memory) = 0;
};

// The word a ret takes from the stack, taken.
inline uint16_t pop_word(call_registers& registers, const machine& memory) {
    const uint16_t word = static_cast<uint16_t>(
        memory.read(registers.sp) | memory.read(static_cast<uint16_t>(registers.sp + 1)) << 8);
    registers.sp = static_cast<uint16_t>(registers.sp + 2);
    return word;
}

}  // namespace dir80_host
