// SPDX-License-Identifier: MIT
// The Spectrum ROM's LD-BYTES (0x0556), trapped: a block of standard
// timing handed to the loader whole instead of read edge by edge. The trap
// sits where every caller's path meets, LD-BREAK at 0x056b, past the
// routine's setup (interrupts off, the border set, SA/LD-RET pushed unless
// the caller came in at 0x0562): A' holds the flag byte expected, the
// carry of F' says LOAD (set) or VERIFY, IX the address and DE the length.
// The trap leaves the registers as the ROM would after reading the block
// (as Fuse's trap does) and returns as LD-BYTES does, carry set for
// success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulation/machine.h"
#include "emulation/processor.h"

namespace dir80_host {

constexpr uint16_t LD_BYTES_TRAP = 0x056b;

// True when the ROM paged in at 0x0000 holds the 48K ROM's LD-BYTES as
// the Sinclair ROM and its free replacements lay it out.
bool rom_has_ld_bytes(const machine& memory);

// Hands the block (flag, payload, checksum) to the loader stopped at the
// trap. Returns true when the load succeeded (flag matched, DE bytes read
// or verified, checksum right).
bool deliver_block(processor& cpu, const uint8_t* bytes, size_t length);

}  // namespace dir80_host
