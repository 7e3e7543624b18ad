// SPDX-License-Identifier: MIT
// A tape's signal on the Spectrum's EAR line, timed in the machine's
// T-states: while the tape plays, each of libspectrum's steps (pilot
// tones, sync pulses, data bits, pulse sequences, direct recordings,
// pauses) toggles or sets the level after its wait; while it is stopped,
// the level holds and the wait is kept for when it plays again. The tape
// stops itself where a block says so (on a 48K, where the block says only
// for one).
#pragma once

#include <cstdint>
#include <vector>

#include "inputs/tape_file.h"

namespace dir80_host {

class tape_signal {
public:
    tape_signal(tape_file& tape, bool on_128k);

    // The level at tstate (true: high), playing the tape on to it; tstate
    // never goes back.
    bool level(uint64_t tstate);

    void play(uint64_t tstate);
    void stop(uint64_t tstate);
    bool playing() const { return playing_; }

    // The block whose signal comes next; blocks().size() once the tape has
    // played to its end.
    size_t block() const { return block_; }
    bool ended() const { return ended_; }
    // Where the current block stands (leader, data, pause).
    block_phase phase() const { return phase_; }

    // After the block has been handed over whole (the ROM's loader
    // trapped): the tape moves on to the next block, stopped.
    void skip_block(uint64_t tstate);

    // Stop on reaching a block of standard timing while playing, so that a
    // trap can take it whole.
    void stop_before_standard_blocks(bool on) { stop_before_standard_ = on; }

    // Whether each block's signal played to its end, and the T-states of
    // tape played in all.
    const std::vector<bool>& played_through() const { return played_through_; }
    uint64_t tape_tstates(uint64_t now) const {
        return tape_tstates_ + (playing_ && now > started_ ? now - started_ : 0);
    }

private:
    void step(uint64_t at);
    void moved_to(size_t block);

    tape_file& tape_;
    bool on_128k_;
    bool playing_ = false;
    bool ended_ = false;
    bool high_ = false;
    bool stop_before_standard_ = false;
    bool fresh_ = true;          // the next step comes as soon as the tape plays
    uint64_t next_step_ = 0;     // while playing: when the next step comes
    uint64_t remaining_ = 0;     // while stopped: the wait left of the next step
    uint64_t started_ = 0;       // when the tape last began to play
    uint64_t tape_tstates_ = 0;  // played before that
    size_t block_ = 0;
    block_phase phase_ = block_phase::leader;
    std::vector<bool> played_through_;
};

}  // namespace dir80_host
