// SPDX-License-Identifier: MIT
// Keys pressed on the Spectrum's keyboard, one chord after another: each
// held for a few frames and released for longer, so that the ROM's
// keyboard scan (which takes a key once it has seen it, and the same key
// again only after it was let go) reads every one.
#pragma once

#include <cstdint>
#include <vector>

namespace dir80_host {

// A key: its half-row (0 for the row read with A8 low, CAPS SHIFT to V, up
// to 7 for A15 low, SPACE to B) and its bit in the port's answer.
struct spectrum_key {
    uint8_t half_row;
    uint8_t bit;
};

namespace keys {
constexpr spectrum_key CAPS_SHIFT{0, 0x01};
constexpr spectrum_key A{1, 0x01};
constexpr spectrum_key D{1, 0x04};
constexpr spectrum_key ZERO{4, 0x01};
constexpr spectrum_key P{5, 0x01};
constexpr spectrum_key O{5, 0x02};
constexpr spectrum_key ENTER{6, 0x01};
constexpr spectrum_key L{6, 0x02};
constexpr spectrum_key J{6, 0x08};
constexpr spectrum_key SYMBOL_SHIFT{7, 0x02};
}  // namespace keys

using key_chord = std::vector<spectrum_key>;

class key_presses {
public:
    static constexpr uint32_t HELD_FRAMES = 5;
    static constexpr uint32_t RELEASED_FRAMES = 10;

    // Presses the chords in turn from tstate on, frame_length T-states a
    // frame.
    void press(std::vector<key_chord> chords, uint64_t tstate, uint32_t frame_length);

    // The keyboard bits (0-4, low for a key pressed) that a read of port
    // (its high byte choosing the half-rows) sees at tstate.
    uint8_t read(uint16_t port, uint64_t tstate) const;

    // True once every chord has been pressed and released.
    bool done(uint64_t tstate) const { return chords_.empty() || tstate >= end_; }

private:
    std::vector<key_chord> chords_;
    uint64_t start_ = 0;
    uint64_t end_ = 0;
    uint32_t frame_ = 1;
};

}  // namespace dir80_host
