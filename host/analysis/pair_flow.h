// SPDX-License-Identifier: MIT
// Which register pairs hold an address of the image, or a value computed
// from one, along one run of instructions: what an indirect jump or a
// return goes through, so that the tracer can guess address tables, the
// targets of jp (hl) and the return addresses a program pushes itself. The
// run also tells what it hands to the routines it calls, the addresses it
// stores in memory, and how a routine of its own jumps through what its
// caller gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis_request.h"
#include "image/memory_image.h"

namespace dir80_host {

enum class flow_guess_kind : uint8_t {
    table,         // a table that a jump or a return went through (shape says how)
    target,        // where jp (hl), (ix) or (iy) goes: the pair holds it as loaded
    continuation,  // an address pushed (or put on the stack) and left for a ret
    dispatch,      // the run's routine jumps through what a pair held when it came in
    pointer_use,   // jp (hl) through a word loaded from memory at address, unchanged
    im2_table,     // ld a,N; ld i,a; im 2: the vector table at address
};

// How a jump reached its target from a table's address.
enum class table_shape : uint8_t {
    pointer,        // the address plus an index: the jump goes into the table itself
    words,          // a word fetched through the address plus an index
    offsets,        // a byte fetched there, added to where it was fetched
    keyed_words,    // as words, the pointer handed to a routine that searched the table first
    keyed_offsets,  // as offsets, after such a search
    target,         // the pair itself, unchanged (for dispatch only)
};

struct flow_guess {
    flow_guess_kind kind;
    uint16_t address;  // the table, the code, the routine or the stored word
    uint16_t at;       // the jump, return, push or ex (sp) that shows it
    table_shape shape = table_shape::words;
    dispatch_table pair = dispatch_table::hl;  // for dispatch: where the table came in
};

// What one pair held at a call or jump: an address of the image (exact), or
// a value computed from one in the given shape.
struct held_value {
    bool known = false;
    bool exact = false;
    uint16_t origin = 0;
    table_shape shape = table_shape::pointer;
    bool variable_known = false;  // the pair holds the word loaded from variable, unchanged
    uint16_t variable = 0;
};

// A call, restart or jump to a fixed address, with what the pairs held.
struct call_fact {
    uint16_t at;
    uint16_t target;
    uint32_t length;      // of the instruction: a table after it starts at at + length
    held_value pairs[5];  // bc de hl ix iy
};

// ld (nn),rr of an address of the image, or ld (nn),a of a jp opcode.
struct store_fact {
    uint16_t at;
    uint16_t variable;
    uint16_t value;
    bool jump_opcode;  // the byte 0xc3 stored at variable; value unused
};

// What the runs record beside their guesses.
struct flow_record {
    std::vector<call_fact> calls;
    std::vector<store_fact> stores;
    // Loaded addresses the runs read bytes through (ld a,(hl) with hl from
    // ld hl,nn, indexed or not): tables and text, not code.
    std::vector<uint16_t> reads;
};

// Follows one run of instructions at a time. Calls are taken to keep every
// register, as most routines that take an address do; a value popped that
// the run did not push is unknown. A jump through a pair that the run did
// not set itself (it came from before, or from a routine called) takes the
// run's last loaded address as its table.
class pair_flow {
public:
    explicit pair_flow(const memory_image& image, flow_record* record = nullptr)
        : image_(image), record_(record) {}

    // Starts a new run at start: nothing is known but that the pairs hold
    // what they held when the run came in.
    void reset(uint16_t start = 0);
    // The next instruction of the run: its bytes as the tracer measured
    // them (length at least 1). Guesses it gives rise to go to out.
    void step(uint16_t address, const uint8_t* bytes, size_t length, std::vector<flow_guess>& out);
    // The run ends: addresses it pushed and never popped are continuations.
    void finish(std::vector<flow_guess>& out);
    // Whether the run holds any address it loaded, in a register or on its
    // stack: else what follows can show nothing of it.
    bool holds_an_address() const;

private:
    struct value {
        bool known = false;
        bool exact = false;  // the pair holds the loaded address (or what came in) unchanged
        uint16_t origin = 0;
        uint16_t pushed_at = 0;  // for stack entries
        bool written = false;    // the run set the register (the pair is not the caller's)
        bool fetched = false;    // read from memory through a pointer
        bool offset = false;     // a pointer plus a byte fetched through it
        bool handed = false;     // a routine was called while the pointer was held
        int8_t incoming = -1;    // computed from this pair as the run came in
        bool from_memory = false;  // ld rr,(variable) unchanged
        uint16_t variable = 0;
        bool constant = false;  // ld rr,nn unchanged, nn loaded or not (a variable's address)
        uint16_t number = 0;
    };
    enum slot : uint8_t { BC, DE, HL, IX, IY, A, SLOTS };

    static bool tracked(const value& v) { return v.known || v.incoming >= 0; }
    static value derived(const value& v) {
        value d = v;
        d.exact = false;
        d.pushed_at = 0;
        d.written = true;
        d.from_memory = false;
        d.constant = false;
        return d;
    }
    static value fetched_from(const value& v) {
        value d = derived(v);
        d.fetched = tracked(v);
        d.offset = false;
        return d;
    }
    // Set by the run to something unknown: a load from memory, a pop, exx.
    static value overwritten() {
        value v;
        v.written = true;
        return v;
    }
    // A value as the run sets it, from a stack entry or a loaded address.
    static value set_to(const value& v) {
        value s = v;
        s.pushed_at = 0;
        s.written = true;
        return s;
    }
    static table_shape shape_of(const value& v);
    void write_register(int reg, int hl_slot, const value& source);
    value register_value(int reg, int hl_slot) const;
    void step_extended(uint16_t address, const uint8_t* bytes, size_t length,
                       std::vector<flow_guess>& out);
    void returned(uint16_t address, bool pop, std::vector<flow_guess>& out);
    void jumped_through(uint16_t address, int hl_slot, std::vector<flow_guess>& out);
    void called(uint16_t address, const uint8_t* bytes, size_t at, size_t length);
    void stored(uint16_t address, uint16_t variable, const value& v);
    void stored_byte(uint16_t address, uint16_t variable, uint8_t byte);
    void read_through(const value& pointer);

    const memory_image& image_;
    flow_record* record_;
    uint16_t start_ = 0;
    value slots_[SLOTS];
    std::vector<value> stack_;
    bool have_last_load_ = false;
    uint16_t last_load_ = 0;
    int a_constant_ = -1;  // the byte a holds, where the run set it with ld a,n
    int i_constant_ = -1;  // the byte ld i,a set i to
    // The run's last ld (ix+d),n or ld (hl),n through an exact address: with
    // the next byte's store, a word (a compiler stores pointers so).
    bool have_byte_store_ = false;
    uint16_t byte_store_at_ = 0;
    uint16_t byte_store_variable_ = 0;
    uint8_t byte_stored_ = 0;
};

}  // namespace dir80_host
