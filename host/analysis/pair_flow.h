// SPDX-License-Identifier: MIT
// Which register pairs hold an address of the image, or a value computed
// from one, along one run of instructions: what an indirect jump or a
// return goes through, so that the tracer can guess address tables, the
// targets of jp (hl) and the return addresses a program pushes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

enum class flow_guess_kind : uint8_t {
    table,         // a table of addresses that a jump or a return went through
    target,        // where jp (hl), (ix) or (iy) goes: the pair holds it as loaded
    continuation,  // an address pushed (or put on the stack) and left for a ret
};

struct flow_guess {
    flow_guess_kind kind;
    uint16_t address;  // the table, or the code
    uint16_t at;       // the jump, return, push or ex (sp) that shows it
};

// Follows one run of instructions at a time. Calls are taken to keep every
// register, as most routines that take an address do; a value popped that
// the run did not push is unknown. A jump through a pair that the run did
// not set itself (it came from before, or from a routine called) takes the
// run's last loaded address as its table.
class pair_flow {
public:
    explicit pair_flow(const memory_image& image) : image_(image) {}

    // Starts a new run: nothing is known.
    void reset();
    // The next instruction of the run: its bytes as the tracer measured
    // them (length at least 1). Guesses it gives rise to go to out.
    void step(uint16_t address, const uint8_t* bytes, size_t length, std::vector<flow_guess>& out);
    // The run ends: addresses it pushed and never popped are continuations.
    void finish(std::vector<flow_guess>& out);

private:
    struct value {
        bool known = false;
        bool exact = false;  // the pair holds the loaded address unchanged
        uint16_t origin = 0;
        uint16_t pushed_at = 0;  // for stack entries
        bool written = false;    // the run set the register (the pair is not the caller's)
    };
    enum slot : uint8_t { BC, DE, HL, IX, IY, A, SLOTS };

    static value derived(const value& v) { return {v.known, false, v.origin, 0, true}; }
    // Set by the run to something unknown: a load from memory, a pop, exx.
    static value overwritten() { return {false, false, 0, 0, true}; }
    // A value as the run sets it, from a stack entry or a loaded address.
    static value set_to(const value& v) { return {v.known, v.exact, v.origin, 0, true}; }
    void write_register(int reg, int hl_slot, const value& source);
    value register_value(int reg, int hl_slot) const;
    void step_extended(const uint8_t* bytes, size_t length);
    void returned(uint16_t address, bool pop, std::vector<flow_guess>& out);

    const memory_image& image_;
    value slots_[SLOTS];
    std::vector<value> stack_;
    bool have_last_load_ = false;
    uint16_t last_load_ = 0;
};

}  // namespace dir80_host
