#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seeds of the emulation fuzz target into fuzz/corpus/emulation/:
the emulation fixtures of tests/golden/fixtures (assembled with pasmo, as
their .asm files say), each behind the five header bytes that
emulation_fuzzer.cpp reads, on the machines they are meant for, and two
hand-written programs for the 128K's paging and an interrupt storm.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "golden" / "fixtures"
OUT = HERE / "corpus" / "emulation"

PLAIN, SPECTRUM48, SPECTRUM128, MSX = 0, 1, 2, 3
CPM, INTERRUPTS_ON, FIRST_HALF_READ_ONLY, CARTRIDGE, MSX_STUBS = 1, 2, 0x20, 0x40, 0x80
INPUTS = HERE.parent / "tests" / "fixtures" / "inputs"


def seed(name, machine, flags, origin, code, offset=0):
    (OUT / name).write_bytes(bytes([machine, flags]) + struct.pack("<H", origin) +
                             bytes([offset]) + code)


OUT.mkdir(parents=True, exist_ok=True)
for program in ("push_return", "push_table", "ram_table", "self_modifying", "never_halts"):
    seed(program, PLAIN, 0, 0x8000, (FIXTURES / f"{program}.bin").read_bytes())
seed("im2_program", SPECTRUM48, 0, 0x8000, (FIXTURES / "im2_program.bin").read_bytes())
seed("tiny_rom", SPECTRUM48, 0, 0x0000, (FIXTURES / "tiny_rom.bin").read_bytes())
# Probes for RAM from the top down and stops at the read-only page 0x00.
seed("ram_probe", PLAIN, FIRST_HALF_READ_ONLY, 0x0000,
     (FIXTURES / "ram_probe.bin").read_bytes())
seed("cpm_exit", PLAIN, CPM, 0x0100, bytes.fromhex("0e09cd0500c9"))
# ld bc,0x7ffd; loop: inc a; out (c),a; jr loop
seed("paging", SPECTRUM128, 0, 0x8000, bytes.fromhex("01fd7f3ced7918fb"))
# im 1; ei; loop: jr loop (the stand-in ROM's ei; ret answers each frame)
seed("interrupts", SPECTRUM48, INTERRUPTS_ON, 0x8000, bytes.fromhex("ed56fb18fe"))
# The CP/M program that calls the BDOS in every way; the MSX cartridge on
# the MSX (from its INIT, the BIOS blank) and on the plain machine's stubs;
# the video processor's interrupt enabled and served (ld a,0x20; out
# (0x99),a; ld a,0x81; out (0x99),a; im 1; ei; loop: in a,(0x99); jr loop).
seed("bdos_forms", PLAIN, CPM, 0x0100, (INPUTS / "bdos_forms.com").read_bytes())
seed("msx_cartridge", MSX, CARTRIDGE, 0x4000, (INPUTS / "msx_calls.rom").read_bytes()[:0x60], 0x10)
seed("msx_stubs", PLAIN, MSX_STUBS, 0x4000, (INPUTS / "msx_calls.rom").read_bytes()[:0x60], 0x10)
seed("msx_interrupts", MSX, INTERRUPTS_ON, 0x8000,
     bytes.fromhex("3e20d3993e81d399ed56fbdb9918fc"))
