// SPDX-License-Identifier: MIT
// The memory images the benchmark disassembles: 64 KiB each, the same bytes
// on every run and every machine for a given seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dir80_bench {

using image = std::array<uint8_t, 65536>;

// Uniformly random bytes.
void fill_random(image& out, uint64_t seed);

// Instructions drawn from a mix weighted toward the forms that hand-written
// and compiled Z80 code uses most: loads, calls, jumps, stack and arithmetic,
// with a share of index, CB and ED forms.
void fill_code_like(image& out, uint64_t seed);

// The same code, with every third instruction a restart that the mtx option
// tags: rst 0x10 with a command stream carrying text, rst 0x28 with an error
// code, or rst 0x08.
void fill_restart_rich(image& out, uint64_t seed);

// Debian's opense-basic (a free Spectrum ROM, 16 KiB) and cbios (C-BIOS's
// MSX1 main ROM, 32 KiB, three quarters zero bytes).
constexpr char SPECTRUM_ROM[] = "/usr/share/spectrum-roms/opense.rom";
constexpr char MSX_ROM[] = "/usr/share/cbios/cbios_main_msx1.rom";

// The ROM file at path, repeated to fill the image. False, with the image
// unchanged, when the file cannot be read or is empty.
bool fill_from_rom(image& out, const std::string& path);

}  // namespace dir80_bench
