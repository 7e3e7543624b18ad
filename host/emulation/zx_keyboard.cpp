// SPDX-License-Identifier: MIT
#include "emulation/zx_keyboard.h"

#include <utility>

namespace dir80_host {

void key_presses::press(std::vector<key_chord> chords, uint64_t tstate, uint32_t frame_length) {
    chords_ = std::move(chords);
    start_ = tstate;
    frame_ = frame_length;
    end_ = start_ + uint64_t{frame_} * (HELD_FRAMES + RELEASED_FRAMES) * chords_.size();
}

uint8_t key_presses::read(uint16_t port, uint64_t tstate) const {
    constexpr uint8_t NONE = 0x1f;
    if (chords_.empty() || tstate < start_ || tstate >= end_) return NONE;
    const uint64_t frame = (tstate - start_) / frame_;
    const uint64_t chord = frame / (HELD_FRAMES + RELEASED_FRAMES);
    if (frame % (HELD_FRAMES + RELEASED_FRAMES) >= HELD_FRAMES) return NONE;
    const auto rows = static_cast<uint8_t>(~(port >> 8));  // a low address line reads its half-row
    uint8_t bits = NONE;
    for (const spectrum_key& key : chords_[chord]) {
        if ((rows >> key.half_row) & 1) bits = static_cast<uint8_t>(bits & ~key.bit);
    }
    return bits;
}

}  // namespace dir80_host
