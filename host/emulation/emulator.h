// SPDX-License-Identifier: MIT
// Runs the image in libz80ex, one run per start, each on a fresh machine,
// and gathers what the runs saw: the instruction starts they executed from
// the image's own bytes and the image bytes they changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "emulation/machine.h"
#include "emulation/system_calls.h"
#include "image/blank_memory.h"
#include "image/memory_image.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

enum class run_end {
    time_bound,    // the T-states allowed were spent
    halted,        // halt with nothing to wake the processor
    endless_loop,  // the machine came back to a state it had been in, with no interrupt to come
    program_exit,  // a CP/M or MSX program went back to 0x0000, or called for its end
    nop_slide,     // NOP_SLIDE nops in a row: the processor ran astray into blank
                   // memory; the run ends where the slide began, its nops not recorded
};


struct run_report {
    uint16_t start = 0;
    uint64_t tstates = 0;
    uint64_t instructions = 0;
    run_end end = run_end::time_bound;
    uint16_t end_address = 0;  // where the processor was when the run ended; a slide's start
    cpu_registers registers;   // as the run ended
};

// Of a program with banks: a byte of a bank the runs reached, and the slot
// an instruction there ran in (NO_SLOT for a byte a write changed).
constexpr uint8_t NO_SLOT = 0xff;
struct bank_mark {
    bank_id bank;
    uint32_t offset;
    uint8_t slot;
    bool operator==(const bank_mark& other) const {
        return bank == other.bank && offset == other.offset && slot == other.slot;
    }
    bool operator<(const bank_mark& other) const {
        if (bank != other.bank) return bank < other.bank;
        if (offset != other.offset) return offset < other.offset;
        return slot < other.slot;
    }
};

// Called once a second (or as often as run says) of a long run, with the
// T-states spent so far.
using progress_report = std::function<void(const run_report& so_far, uint64_t limit)>;

class emulator {
public:
    // calls serve the addresses they claim where the image holds no byte;
    // they must outlive the emulator.
    emulator(const memory_image& image, const machine_setup& setup,
             std::vector<system_calls*> calls = {});

    // Runs from start for at most limit T-states (at least 1).
    run_report run(const cpu_registers& start, uint64_t limit,
                   const progress_report& progress = nullptr,
                   std::chrono::milliseconds progress_every = std::chrono::seconds(1));

    // Over every run so far, in address order: loaded addresses where an
    // instruction began with its first byte as loaded; loaded addresses
    // whose byte a write changed; and loaded addresses where an
    // instruction began from a byte the program had written there.
    std::vector<uint16_t> executed() const;
    std::vector<uint16_t> modified() const;
    std::vector<uint16_t> executed_rewritten() const;
    // The same in the banks of a program with banks, which the image leaves
    // out, by bank and offset: what ran there and in which slot.
    std::vector<bank_mark> bank_executed() const;
    std::vector<bank_mark> bank_modified() const;
    std::vector<bank_mark> bank_rewritten() const;

    // What the slots hold as the runs from now on start (for a 128K, the
    // bank at 0xc000); NO_BANK keeps the setup's.
    void start_banks(const bank_state& banks);

    // The machine of the last run, as it ended.
    const machine* last_machine() const { return machine_.get(); }

    // True when a Spectrum's image held no ROM (see machine::stand_in_rom).
    bool stand_in_rom() const;

private:
    const memory_image& image_;
    machine_setup setup_;
    std::vector<system_calls*> calls_;
    std::vector<int8_t> served_by_;  // per address: the index into calls_, or -1
    std::vector<uint16_t> listed_;  // per address: 0x100 | the image's byte, or 0 when not loaded
    std::vector<uint8_t> seen_;     // per address: SEEN_* bits
    // Per byte of the banks: the slots an instruction started there in
    // (bit n for slot n), from bytes as loaded and from bytes the program
    // wrote (bit 4 + n); and whether a write changed it.
    std::vector<uint8_t> bank_seen_;
    std::vector<uint8_t> bank_modified_;
    uint32_t bank_size_ = 0;

    bank_state next_banks_ = UNKNOWN_BANKS;  // for the next runs, over the setup's
    // Records an instruction start at pc.
    void see(const machine& m, uint16_t pc);
    std::unique_ptr<machine> machine_;
};

}  // namespace dir80_host
