// SPDX-License-Identifier: MIT
// Tapes loaded as the machine loads them, on OpenSE BASIC (Debian's
// opense-basic; the tests are skipped without it): each loading fixture of
// tests/fixtures/inputs ends where its program starts, with the program's
// bytes in memory and each block's fate told; the machine's keyboard takes
// the keys pressed for LOAD "".
#include "emulation/tape_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulation/zx_keyboard.h"
#include "fixture_files.h"
#include "inputs/zx_rom.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

using fates = std::vector<block_fate>;
constexpr block_fate D = block_fate::delivered;
constexpr block_fate P = block_fate::played;
constexpr block_fate N = block_fate::not_reached;

tape_loading_result load(const std::string& name, machine_kind kind, uint64_t limit = 0) {
    const std::optional<spectrum_roms> roms = free_spectrum_roms(kind);
    tape_file tape(fixture(name), name);
    tape_loading_setup setup;
    setup.kind = kind;
    setup.rom = roms->rom;
    setup.other_rom = roms->other_rom;
    setup.limit = limit;
    return load_through_machine(tape, setup);
}

bool holds(const std::vector<uint8_t>& memory, size_t offset, const std::string& bytes) {
    if (memory.size() < offset + bytes.size()) return false;
    const std::string held(reinterpret_cast<const char*>(memory.data() + offset), bytes.size());
    return held == bytes;
}

class tape_loading_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!free_spectrum_rom_installed()) GTEST_SKIP() << "opense-basic is not installed";
    }
};

TEST_F(tape_loading_test, each_fixture_starts_its_program_where_it_loaded_it) {
    const struct {
        const char* tape;
        uint16_t start;
        fates blocks;
    } cases[] = {
        {"basic_code.tap", 0x8000, {D, D, D, D}},
        {"headerless.tap", 0x8000, {D, D, D, D, D}},
        {"headerless.tzx", 0x8000, {D, D, D, D, D}},
        {"edge_loader.tzx", 0x8000, {D, D, D, D, P}},
    };
    const std::string game = fixture("loaded_game.bin");
    for (const auto& c : cases) {
        const tape_loading_result loaded = load(c.tape, machine_kind::spectrum48);
        EXPECT_EQ(loaded.end, loading_end::program_started) << c.tape;
        EXPECT_TRUE(loaded.program_found) << c.tape;
        EXPECT_EQ(loaded.registers.pc, c.start) << c.tape;
        EXPECT_EQ(loaded.blocks, c.blocks) << c.tape;
        EXPECT_TRUE(holds(loaded.memory, 0x8000 - 0x4000, game)) << c.tape;
    }
}

TEST_F(tape_loading_test, the_loaders_instructions_are_kept_and_the_signal_timed) {
    const tape_loading_result loaded = load("edge_loader.tzx", machine_kind::spectrum48);
    // The turbo loader at 0x5b00 ran, reading about a second of tape.
    EXPECT_EQ(loaded.loader_code.front().first, 0x0000);
    const auto loader = std::find_if(loaded.loader_code.begin(), loaded.loader_code.end(),
                                     [](const auto& start) { return start.first == 0x5b00; });
    ASSERT_NE(loader, loaded.loader_code.end());
    EXPECT_EQ(loader->second, 0xf3);  // di
    EXPECT_GT(loaded.tape_tstates, 3000000u);
    EXPECT_LT(loaded.tape_tstates, 4000000u);
    // The program's own instructions are not the loaders'.
    EXPECT_EQ(std::count_if(loaded.loader_code.begin(), loaded.loader_code.end(),
                            [](const auto& start) { return start.first >= 0x8000; }),
              0);
}

TEST_F(tape_loading_test, a_128k_tape_loads_into_its_banks) {
    const tape_loading_result loaded = load("banks128.tzx", machine_kind::spectrum128);
    EXPECT_TRUE(loaded.program_found);
    EXPECT_EQ(loaded.registers.pc, 0xc000);
    EXPECT_EQ(loaded.port_7ffd & 0x17, 0x13);
    EXPECT_TRUE(holds(loaded.banks[3], 0, fixture("bank3.bin")));
    EXPECT_TRUE(holds(loaded.banks[4], 0, fixture("bank4.bin")));
    EXPECT_TRUE(holds(loaded.memory, 0x8000, fixture("bank3.bin")));  // paged in at 0xc000
}

TEST_F(tape_loading_test, blocks_no_loader_reads_are_left) {
    // The BASIC loader starts the program at 0x9000 before the last block.
    const tape_loading_result loaded = load("sample.tzx", machine_kind::spectrum48);
    EXPECT_TRUE(loaded.program_found);
    EXPECT_EQ(loaded.registers.pc, 0x9000);
    EXPECT_EQ(loaded.blocks, (fates{D, D, D, D, D, D, N}));
    EXPECT_EQ(loaded.tape_position, 6u);
}

TEST_F(tape_loading_test, a_loader_this_rom_cannot_run_stalls) {
    // snap2tzx's loader calls 0x0052 for a ret that only the Sinclair ROM
    // has there; on OpenSE BASIC it ends in an error and never reads its
    // turbo blocks.
    const tape_loading_result loaded = load("turbo_loader.tzx", machine_kind::spectrum48);
    EXPECT_EQ(loaded.end, loading_end::stalled);
    EXPECT_FALSE(loaded.program_found);
    EXPECT_EQ(loaded.blocks, (fates{D, D, N, N}));
}

TEST_F(tape_loading_test, stops_at_the_limit) {
    const tape_loading_result loaded = load("edge_loader.tzx", machine_kind::spectrum48, 2000000);
    EXPECT_EQ(loaded.end, loading_end::time_bound);
    EXPECT_FALSE(loaded.program_found);
    EXPECT_GE(loaded.tstates, 2000000u);
    EXPECT_LT(loaded.tstates, 2000000u + 70000);
}

TEST(spectrum_keyboard, holds_each_chord_for_frames_then_lets_it_go) {
    constexpr uint32_t FRAME = 1000;
    key_presses keys;
    keys.press({{keys::J}, {keys::SYMBOL_SHIFT, keys::P}}, 5000, FRAME);
    constexpr uint16_t ENTER_TO_H = 0xbffe, SPACE_TO_B = 0x7ffe, P_TO_Y = 0xdffe;
    EXPECT_EQ(keys.read(ENTER_TO_H, 4999), 0x1f);
    EXPECT_EQ(keys.read(ENTER_TO_H, 5000), 0x17);  // J
    EXPECT_EQ(keys.read(0x00fe, 5000), 0x17);      // every half-row at once
    EXPECT_EQ(keys.read(SPACE_TO_B, 5000), 0x1f);
    EXPECT_EQ(keys.read(ENTER_TO_H, 5000 + 5 * FRAME), 0x1f);  // let go
    const uint64_t second = 5000 + 15 * FRAME;
    EXPECT_EQ(keys.read(SPACE_TO_B, second), 0x1d);  // SYMBOL SHIFT
    EXPECT_EQ(keys.read(P_TO_Y, second), 0x1e);      // and P
    EXPECT_FALSE(keys.done(second));
    EXPECT_TRUE(keys.done(5000 + 30 * FRAME));
}

}  // namespace
