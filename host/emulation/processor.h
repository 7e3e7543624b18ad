// SPDX-License-Identifier: MIT
// A Z80 (libz80ex) wired to a machine, for the drivers that run a Spectrum
// as a whole rather than one program from an entry: loading a tape and
// playing back a recording. The driver may answer port reads itself (the
// keyboard, the tape's signal, recorded input), hear of every write, and
// choose whether the ULA's interrupt comes each frame or when it says.
#pragma once

#include <cstdint>

#include "emulation/machine.h"
#include "inputs/loaded_program.h"

struct _z80_cpu_context;

namespace dir80_host {

// Answers the reads of the ports it takes; tstate is the moment of the
// read, counted from the start of the run.
class port_input {
public:
    virtual ~port_input() = default;
    virtual uint8_t read_port(uint16_t port, uint64_t tstate) = 0;
};

class write_observer {
public:
    virtual ~write_observer() = default;
    virtual void wrote(uint16_t address) = 0;
};

struct processor_wiring {
    port_input* ports = nullptr;       // none: the machine's own
    write_observer* writes = nullptr;  // none: nobody hears
    bool frame_interrupts = true;      // the ULA's, on a Spectrum
};

// The registers of a libz80ex processor.
cpu_registers registers_of(_z80_cpu_context* cpu);
// Sets every register of cpu from registers.
void load_registers(_z80_cpu_context* cpu, const cpu_registers& registers);

class processor {
public:
    processor(machine& memory, const processor_wiring& wiring);
    ~processor();
    processor(const processor&) = delete;
    processor& operator=(const processor&) = delete;

    void load(const cpu_registers& registers);
    cpu_registers registers() const;
    uint16_t pc() const;
    uint16_t bc() const;
    // A write as the processor would make it: through the machine (ROM
    // stays), heard by the driver.
    void write(uint16_t address, uint8_t value);

    // One instruction (or one prefix), then the frame's interrupt while its
    // line is held. Returns the T-states it took.
    uint32_t step();
    // True when the last step fetched a prefix: the instruction goes on.
    bool inside_instruction() const { return prefix_ != 0; }
    // An interrupt now, as recorded input asks; false when the processor
    // does not take it (interrupts off, or within an instruction).
    bool interrupt();
    bool halted() const;
    // The refresh register as libz80ex counts it, past its seven bits: the
    // opcode fetches since any earlier reading, modulo 128.
    uint8_t refresh() const;

    uint64_t tstates() const { return now_; }
    machine& memory() { return memory_; }

private:
    friend struct processor_callbacks;

    machine& memory_;
    processor_wiring wiring_;
    _z80_cpu_context* context_;
    uint64_t now_ = 0;
    uint32_t frame_;
    uint32_t interrupt_length_;
    uint64_t next_frame_;
    uint64_t frame_start_ = 0;
    bool in_frame_ = false;
    uint8_t prefix_ = 0;
};

}  // namespace dir80_host
