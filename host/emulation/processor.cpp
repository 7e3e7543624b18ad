// SPDX-License-Identifier: MIT
#include "emulation/processor.h"

#include <z80ex/z80ex.h>

#include <array>
#include <new>
#include <utility>

#include "emulation/machine_kind.h"

namespace dir80_host {

namespace {

// Nothing drives the data bus during an interrupt acknowledge: IM 2 reads
// its vector's low byte as 0xff, IM 0 executes rst 0x38.
constexpr Z80EX_BYTE IDLE_BUS = 0xff;

}  // namespace

struct processor_callbacks {
    static Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
        return static_cast<processor*>(data)->memory_.read(address);
    }
    static void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
        processor& p = *static_cast<processor*>(data);
        p.memory_.write(address, value);
        if (p.wiring_.writes) p.wiring_.writes->wrote(address);
    }
    static Z80EX_BYTE read_port(Z80EX_CONTEXT* cpu, Z80EX_WORD port, void* data) {
        processor& p = *static_cast<processor*>(data);
        if (p.wiring_.ports) {
            return p.wiring_.ports->read_port(port,
                                              p.now_ + static_cast<uint64_t>(z80ex_op_tstate(cpu)));
        }
        return p.memory_.read_port(port);
    }
    static void write_port(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
        static_cast<processor*>(data)->memory_.write_port(port, value);
    }
    static Z80EX_BYTE read_vector(Z80EX_CONTEXT*, void*) { return IDLE_BUS; }
};

processor::processor(machine& memory, const processor_wiring& wiring)
    : memory_(memory),
      wiring_(wiring),
      context_(z80ex_create(processor_callbacks::read_memory, this,
                            processor_callbacks::write_memory, this, processor_callbacks::read_port,
                            this, processor_callbacks::write_port, this,
                            processor_callbacks::read_vector, this)),
      frame_(wiring.frame_interrupts ? frame_length(memory.kind()) : 0),
      interrupt_length_(interrupt_length(memory.kind())),
      next_frame_(frame_) {
    if (context_ == nullptr) throw std::bad_alloc();
}

processor::~processor() { z80ex_destroy(context_); }

void load_registers(Z80EX_CONTEXT* cpu, const cpu_registers& r) {
    const std::array<std::pair<Z80_REG_T, uint32_t>, 18> values = {{
        {regAF, r.af},
        {regBC, r.bc},
        {regDE, r.de},
        {regHL, r.hl},
        {regAF_, r.af_alt},
        {regBC_, r.bc_alt},
        {regDE_, r.de_alt},
        {regHL_, r.hl_alt},
        {regIX, r.ix},
        {regIY, r.iy},
        {regSP, r.sp},
        {regPC, r.pc},
        {regI, r.i},
        {regR, r.r & 0x7fu},
        {regR7, r.r & 0x80u},
        {regIM, r.interrupt_mode},
        {regIFF1, r.iff1},
        {regIFF2, r.iff2},
    }};
    for (const auto& [reg, value] : values) {
        z80ex_set_reg(cpu, reg, static_cast<Z80EX_WORD>(value));
    }
}

void processor::load(const cpu_registers& r) { load_registers(context_, r); }

cpu_registers processor::registers() const { return registers_of(context_); }

cpu_registers registers_of(Z80EX_CONTEXT* cpu) {
    const auto get = [&](Z80_REG_T reg) { return z80ex_get_reg(cpu, reg); };
    cpu_registers r;
    r.af = get(regAF);
    r.bc = get(regBC);
    r.de = get(regDE);
    r.hl = get(regHL);
    r.af_alt = get(regAF_);
    r.bc_alt = get(regBC_);
    r.de_alt = get(regDE_);
    r.hl_alt = get(regHL_);
    r.ix = get(regIX);
    r.iy = get(regIY);
    r.sp = get(regSP);
    r.pc = get(regPC);
    r.i = static_cast<uint8_t>(get(regI));
    r.r = static_cast<uint8_t>((get(regR) & 0x7fu) | (get(regR7) & 0x80u));
    r.interrupt_mode = static_cast<uint8_t>(get(regIM));
    r.iff1 = get(regIFF1) != 0;
    r.iff2 = get(regIFF2) != 0;
    return r;
}

uint16_t processor::pc() const { return z80ex_get_reg(context_, regPC); }

uint16_t processor::bc() const { return z80ex_get_reg(context_, regBC); }

void processor::write(uint16_t address, uint8_t value) {
    memory_.write(address, value);
    if (wiring_.writes) wiring_.writes->wrote(address);
}

uint32_t processor::step() {
    const uint64_t before = now_;
    now_ += static_cast<uint64_t>(z80ex_step(context_));
    prefix_ = z80ex_last_op_type(context_);
    if (frame_ != 0) {
        if (now_ >= next_frame_) {
            frame_start_ = next_frame_;
            next_frame_ += frame_;
            in_frame_ = true;
        }
        if (in_frame_ && prefix_ == 0) {
            if (now_ - frame_start_ < interrupt_length_) {
                now_ += static_cast<uint64_t>(z80ex_int(context_));
            } else {
                in_frame_ = false;
            }
        }
    }
    return static_cast<uint32_t>(now_ - before);
}

bool processor::interrupt() {
    if (inside_instruction()) return false;
    const int taken = z80ex_int(context_);
    now_ += static_cast<uint64_t>(taken);
    return taken != 0;
}

bool processor::halted() const { return z80ex_doing_halt(context_) != 0; }

uint8_t processor::refresh() const { return static_cast<uint8_t>(z80ex_get_reg(context_, regR)); }

}  // namespace dir80_host
