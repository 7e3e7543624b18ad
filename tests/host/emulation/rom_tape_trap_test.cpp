// SPDX-License-Identifier: MIT
// The trapped LD-BYTES: a block handed over whole leaves the bytes, the
// registers and the carry as the ROM's loader would, and returns to the
// caller; the ROMs that have the routine are told from those that do not.
#include "emulation/rom_tape_trap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "inputs/file_reading.h"
#include "inputs/zx_rom.h"

namespace {

using namespace dir80_host;

using bytes = std::vector<uint8_t>;

constexpr uint16_t RETURN = 0x6000;
constexpr uint8_t CARRY = 0x01;

struct trap_run {
    bool loaded;
    cpu_registers after;
    bytes memory;  // 0x8000-0x8003
};

// A loader stopped at the trap: A' the flag asked for, carry' for LOAD,
// IX 0x8000, DE the length, the return address on the stack.
trap_run deliver(const bytes& block, uint16_t length, bool load = true,
                 const bytes& before = bytes(4, 0)) {
    memory_image image;
    image.load(0x8000, before.data(), before.size(), "ram", "ram");
    machine memory(image, machine_setup{});
    memory.write(0x7ffe, RETURN & 0xff);
    memory.write(0x7fff, RETURN >> 8);
    processor cpu(memory, processor_wiring{nullptr, nullptr, false});
    cpu_registers r;
    r.af_alt = static_cast<uint16_t>(0xff00 | (load ? CARRY : 0));
    r.ix = 0x8000;
    r.de = length;
    r.sp = 0x7ffe;
    r.pc = LD_BYTES_TRAP;
    cpu.load(r);
    trap_run run{deliver_block(cpu, block.data(), block.size()), cpu.registers(), {}};
    for (uint16_t a = 0x8000; a < 0x8004; ++a) run.memory.push_back(memory.read(a));
    return run;
}

TEST(rom_tape_trap, loads_the_block_and_returns_with_carry) {
    const trap_run run = deliver({0xff, 0x11, 0x22, 0x33, 0xff ^ 0x11 ^ 0x22 ^ 0x33}, 3);
    EXPECT_TRUE(run.loaded);
    EXPECT_EQ(run.memory, (bytes{0x11, 0x22, 0x33, 0x00}));
    EXPECT_EQ(run.after.af & CARRY, CARRY);
    EXPECT_EQ(run.after.ix, 0x8003);
    EXPECT_EQ(run.after.de, 0);
    EXPECT_EQ(run.after.pc, RETURN);
    EXPECT_EQ(run.after.sp, 0x8000);
}

TEST(rom_tape_trap, fails_as_the_rom_does) {
    const struct {
        const char* what;
        bytes block;
        uint16_t length;
        bytes memory;
        uint16_t ix;
    } cases[] = {
        {"another flag", {0x00, 0x11, 0x22, 0x33, 0x00}, 3, {0, 0, 0, 0}, 0x8000},
        {"a bad checksum", {0xff, 0x11, 0x22, 0x33, 0x00}, 3, {0x11, 0x22, 0x33, 0}, 0x8003},
        {"fewer bytes than asked for", {0xff, 0x11, 0x22}, 3, {0x11, 0x22, 0, 0}, 0x8002},
        {"no bytes at all", {}, 3, {0, 0, 0, 0}, 0x8000},
    };
    for (const auto& c : cases) {
        const trap_run run = deliver(c.block, c.length);
        EXPECT_FALSE(run.loaded) << c.what;
        EXPECT_EQ(run.after.af & CARRY, 0) << c.what;
        EXPECT_EQ(run.memory, c.memory) << c.what;
        EXPECT_EQ(run.after.ix, c.ix) << c.what;
        EXPECT_EQ(run.after.pc, RETURN) << c.what;
    }
}

TEST(rom_tape_trap, verifies_without_writing) {
    const bytes block = {0xff, 0x11, 0x22, 0x33, 0xff ^ 0x11 ^ 0x22 ^ 0x33};
    const trap_run same = deliver(block, 3, false, {0x11, 0x22, 0x33, 0x44});
    EXPECT_TRUE(same.loaded);
    const trap_run other = deliver(block, 3, false, {0x11, 0x99, 0x33, 0x44});
    EXPECT_FALSE(other.loaded);
    EXPECT_EQ(other.memory, (bytes{0x11, 0x99, 0x33, 0x44}));
    EXPECT_EQ(other.after.ix, 0x8001);
}

TEST(rom_tape_trap, knows_the_roms_with_ld_bytes) {
    memory_image blank;
    blank.load(0, bytes(0x4000, 0).data(), 0x4000, "blank.rom", "blank.rom");
    machine_setup spectrum;
    spectrum.kind = machine_kind::spectrum48;
    EXPECT_FALSE(rom_has_ld_bytes(machine(blank, spectrum)));
    const std::string free_rom = spectrum_rom_folder() + "/opense.rom";
    if (!std::ifstream(free_rom).good()) GTEST_SKIP() << "opense-basic is not installed";
    const std::string rom = read_file(free_rom);
    memory_image image;
    image.load(0, reinterpret_cast<const uint8_t*>(rom.data()), rom.size(), "rom", "rom");
    EXPECT_TRUE(rom_has_ld_bytes(machine(image, spectrum)));
}

}  // namespace
