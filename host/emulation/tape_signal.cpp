// SPDX-License-Identifier: MIT
#include "emulation/tape_signal.h"

namespace dir80_host {

tape_signal::tape_signal(tape_file& tape, bool on_128k)
    : tape_(tape), on_128k_(on_128k), played_through_(tape.blocks().size(), false) {
    tape_.select(0);
    ended_ = tape.blocks().empty();
    phase_ = ended_ ? block_phase::other : tape_.phase();
}

bool tape_signal::level(uint64_t tstate) {
    while (playing_ && next_step_ <= tstate) step(next_step_);
    return high_;
}

void tape_signal::play(uint64_t tstate) {
    if (playing_ || ended_) return;
    playing_ = true;
    started_ = tstate;
    if (fresh_) {
        fresh_ = false;
        step(tstate);
    } else {
        next_step_ = tstate + remaining_;
    }
}

void tape_signal::stop(uint64_t tstate) {
    if (!playing_) return;
    playing_ = false;
    remaining_ = next_step_ > tstate ? next_step_ - tstate : 0;
    tape_tstates_ += tstate - started_;
}

void tape_signal::skip_block(uint64_t tstate) {
    stop(tstate);
    if (ended_) return;
    if (block_ + 1 >= tape_.blocks().size()) {
        ended_ = true;
        block_ = tape_.blocks().size();
        phase_ = block_phase::other;
        return;
    }
    tape_.select_next();
    moved_to(tape_.position());
}

void tape_signal::moved_to(size_t block) {
    block_ = block;
    fresh_ = true;
    phase_ = tape_.phase();
}

// One of libspectrum's steps, taken at its time: the level changes, then
// the wait for the next step begins (Fuse plays tapes so, too).
void tape_signal::step(uint64_t at) {
    const tape_edge edge = tape_.next_edge();
    if (edge.level_low) {
        high_ = false;
    } else if (edge.level_high) {
        high_ = true;
    } else if (!edge.no_edge) {
        high_ = !high_;
    }
    if (edge.block_end) {
        played_through_[block_] = true;
        // libspectrum rewinds a tape that has played to its end.
        if (edge.tape_end || block_ + 1 >= tape_.blocks().size()) {
            ended_ = true;
            block_ = tape_.blocks().size();
            phase_ = block_phase::other;
            stop(at);
            return;
        }
        moved_to(tape_.position());
        fresh_ = false;
    } else {
        phase_ = tape_.phase();
    }
    if (edge.stop || (edge.stop_on_48k && !on_128k_)) {
        stop(at);
        fresh_ = true;
        return;
    }
    next_step_ = at + edge.tstates;
    if (edge.block_end && stop_before_standard_ && standard_timing(tape_.blocks()[block_])) {
        stop(at);
    }
}

}  // namespace dir80_host
