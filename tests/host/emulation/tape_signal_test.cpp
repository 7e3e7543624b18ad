// SPDX-License-Identifier: MIT
// A tape's signal on the EAR line: timed by libspectrum's steps while the
// tape plays, held while it is stopped, stopped by the blocks that say so,
// and moved past a block that a trap took whole. Each tape here is a few
// TZX blocks written out byte by byte: pure tones (id 0x12: the length of
// a pulse, the number of pulses), "stop the tape if in 48K mode" (0x2a)
// and standard speed data (0x10).
#include "emulation/tape_signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

std::string word(uint32_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

std::string tzx(const std::string& blocks) { return std::string("ZXTape!\x1a\x01\x14") + blocks; }

std::string tone(uint32_t pulse, uint32_t pulses) { return "\x12" + word(pulse) + word(pulses); }

const std::string STOP_ON_48K("\x2a\x00\x00\x00\x00", 5);

// A standard block of two bytes, flag 0xff, without a pause.
const std::string STANDARD = std::string("\x10\x00\x00\x03\x00\xff\x5a", 7) + "\xa5";

// The times after from at which the level changes, sampled every few
// T-states up to the end.
std::vector<uint64_t> edges(tape_signal& signal, uint64_t from, uint64_t end) {
    constexpr uint64_t step = 10;
    std::vector<uint64_t> times;
    bool level = signal.level(from);
    for (uint64_t t = from + step; t <= end; t += step) {
        const bool now = signal.level(t);
        if (now != level) times.push_back(t);
        level = now;
    }
    return times;
}

TEST(tape_signal, plays_pulses_as_the_tape_times_them) {
    tape_file tape(tzx(tone(1000, 4)), "tone.tzx");
    tape_signal signal(tape, false);
    EXPECT_FALSE(signal.playing());
    signal.play(0);
    // The first step comes as the tape starts, then one a pulse.
    EXPECT_EQ(edges(signal, 0, 5000), (std::vector<uint64_t>{1000, 2000, 3000}));
    EXPECT_TRUE(signal.played_through()[0]);
    // The tape ends at its last edge.
    EXPECT_TRUE(signal.ended());
    EXPECT_EQ(signal.tape_tstates(5000), 3000u);
}

TEST(tape_signal, holds_the_level_while_stopped_and_keeps_the_wait) {
    tape_file tape(tzx(tone(1000, 10)), "tone.tzx");
    tape_signal signal(tape, false);
    signal.play(0);
    const bool level = signal.level(1500);
    signal.stop(1500);
    EXPECT_EQ(signal.level(100000), level);
    // 500 T-states were left of the pulse when it stopped.
    signal.play(100000);
    EXPECT_EQ(edges(signal, 100000, 102100), (std::vector<uint64_t>{100500, 101500}));
    EXPECT_EQ(signal.tape_tstates(102100), 3600u);
}

TEST(tape_signal, stops_where_a_block_says_on_the_48k_only) {
    const std::string content = tzx(tone(1000, 2) + STOP_ON_48K + tone(1000, 2));
    for (const bool on_128k : {false, true}) {
        tape_file tape(content, "stops.tzx");
        tape_signal signal(tape, on_128k);
        signal.play(0);
        signal.level(20000);
        EXPECT_EQ(signal.playing(), false) << on_128k;  // stopped, or at the end
        EXPECT_EQ(signal.ended(), on_128k);
        EXPECT_EQ(signal.block(), on_128k ? 3u : 2u);
    }
}

TEST(tape_signal, stops_before_a_standard_block_for_the_trap_and_moves_past_it) {
    tape_file tape(tzx(tone(1000, 2) + STANDARD + tone(500, 2)), "trap.tzx");
    tape_signal signal(tape, false);
    signal.stop_before_standard_blocks(true);
    signal.play(0);
    signal.level(10000);
    EXPECT_FALSE(signal.playing());
    EXPECT_EQ(signal.block(), 1u);
    EXPECT_EQ(signal.phase(), block_phase::leader);
    signal.skip_block(10000);
    EXPECT_EQ(signal.block(), 2u);
    EXPECT_FALSE(signal.played_through()[1]);
    signal.play(20000);
    EXPECT_EQ(edges(signal, 20000, 30000), (std::vector<uint64_t>{20500}));
    EXPECT_TRUE(signal.ended());
}

}  // namespace
