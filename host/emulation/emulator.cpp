// SPDX-License-Identifier: MIT
#include "emulation/emulator.h"

#include <z80ex/z80ex.h>

#include <array>
#include <chrono>

#include "emulation/processor.h"

namespace dir80_host {

namespace {

constexpr uint8_t SEEN_EXECUTED = 1;
constexpr uint8_t SEEN_REWRITTEN = 2;
constexpr uint8_t SEEN_MODIFIED = 4;
constexpr uint16_t SYSTEM_RESTART = 0x0000;  // CP/M's warm boot, the MSX BIOS's reset
constexpr uint8_t MSX_SLOT_PORT = 0xa8;
constexpr uint16_t MSX_STACK = 0xf380;       // where the work area starts
constexpr uint8_t EI = 0xfb;
constexpr uint8_t NOP = 0x00;
constexpr Z80EX_BYTE IDLE_BUS = 0xff;

// The register state compared to find an endless loop: everything but the
// halt line, which ends a run by itself.
constexpr std::array<Z80_REG_T, 18> STATE_REGISTERS = {
    regR,   regPC,  regAF,  regBC,  regDE, regHL, regIX, regIY,   regSP,
    regAF_, regBC_, regDE_, regHL_, regI,  regR7, regIM, regIFF1, regIFF2};
constexpr size_t KEPT_PC = 1;
constexpr size_t KEPT_IFF1 = 16;
constexpr size_t KEPT_IFF2 = 17;

// Steps between two states kept for the loop check: doubling from the
// first, so that short runs are caught early, up to the last, which bounds
// the length of a loop that is caught (the refresh register R makes a loop
// of n opcode fetches repeat only every lcm(n, 128) of them).
constexpr uint64_t FIRST_LOOP_WINDOW = 64;
constexpr uint64_t LAST_LOOP_WINDOW = uint64_t{1} << 16;
constexpr uint64_t STEPS_BETWEEN_CLOCK_CHECKS = uint64_t{1} << 18;

// What the callbacks reach through their user data.
struct bus {
    machine* memory;
    bool ei_fetched;  // since the last loop checkpoint
};

Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* data) {
    return static_cast<bus*>(data)->memory->read(address);
}

// With an interrupt source, the loop check must know whether an ei ran.
Z80EX_BYTE read_memory_watching_ei(Z80EX_CONTEXT*, Z80EX_WORD address, int m1, void* data) {
    bus& b = *static_cast<bus*>(data);
    const Z80EX_BYTE value = b.memory->read(address);
    if (m1 != 0 && value == EI) b.ei_fetched = true;
    return value;
}

void write_memory(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* data) {
    static_cast<bus*>(data)->memory->write(address, value);
}

Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD port, void* data) {
    return static_cast<bus*>(data)->memory->read_port(port);
}

void write_port(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* data) {
    static_cast<bus*>(data)->memory->write_port(port, value);
}

// Nothing drives the data bus during an interrupt acknowledge: IM 2 reads
// its vector's low byte as 0xff, IM 0 executes rst 0x38.
Z80EX_BYTE read_interrupt_vector(Z80EX_CONTEXT*, void*) { return IDLE_BUS; }

class cpu {
public:
    cpu(bus& b, bool watch_ei)
        : context_(z80ex_create(watch_ei ? read_memory_watching_ei : read_memory, &b, write_memory,
                                &b, read_port, &b, write_port, &b, read_interrupt_vector, &b)) {
        if (context_ == nullptr) throw std::bad_alloc();
    }
    ~cpu() { z80ex_destroy(context_); }
    cpu(const cpu&) = delete;
    cpu& operator=(const cpu&) = delete;

    Z80EX_CONTEXT* operator->() const { return context_; }
    Z80EX_CONTEXT* get() const { return context_; }

    void load(const cpu_registers& r) { load_registers(context_, r); }

    call_registers call_state() const {
        call_registers r;
        r.af = z80ex_get_reg(context_, regAF);
        r.bc = z80ex_get_reg(context_, regBC);
        r.de = z80ex_get_reg(context_, regDE);
        r.hl = z80ex_get_reg(context_, regHL);
        r.sp = z80ex_get_reg(context_, regSP);
        r.pc = z80ex_get_reg(context_, regPC);
        return r;
    }

    void set_call_state(const call_registers& r) {
        z80ex_set_reg(context_, regAF, r.af);
        z80ex_set_reg(context_, regBC, r.bc);
        z80ex_set_reg(context_, regDE, r.de);
        z80ex_set_reg(context_, regHL, r.hl);
        z80ex_set_reg(context_, regSP, r.sp);
        z80ex_set_reg(context_, regPC, r.pc);
    }

    std::array<Z80EX_WORD, STATE_REGISTERS.size()> state() const {
        std::array<Z80EX_WORD, STATE_REGISTERS.size()> result{};
        for (size_t i = 0; i < STATE_REGISTERS.size(); ++i) result[i] = get(i);
        return result;
    }

    bool state_is(const std::array<Z80EX_WORD, STATE_REGISTERS.size()>& kept) const {
        for (size_t i = 0; i < STATE_REGISTERS.size(); ++i) {
            if (get(i) != kept[i]) return false;
        }
        return true;
    }

private:
    // libz80ex counts R on past its seven bits.
    Z80EX_WORD get(size_t index) const {
        const Z80_REG_T reg = STATE_REGISTERS[index];
        const Z80EX_WORD value = z80ex_get_reg(context_, reg);
        return reg == regR ? static_cast<Z80EX_WORD>(value & 0x7fu) : value;
    }

    Z80EX_CONTEXT* context_;
};

bool is_index_prefix(uint8_t byte) { return byte == 0xdd || byte == 0xfd; }

}  // namespace

emulator::emulator(const memory_image& image, const machine_setup& setup,
                   std::vector<system_calls*> calls)
    : image_(image), setup_(setup), calls_(std::move(calls)), served_by_(memory_image::SIZE, -1),
      listed_(memory_image::SIZE, 0), seen_(memory_image::SIZE, 0) {
    if (setup.banked) {
        bank_size_ = setup.banked->bank_size;
        bank_seen_.assign(static_cast<size_t>(setup.banked->switching.bank_count) * bank_size_, 0);
    }
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (image.loaded(address)) {
            listed_[address] = static_cast<uint16_t>(0x100u | image.byte(address));
            continue;
        }
        for (size_t i = 0; i < calls_.size(); ++i) {
            if (calls_[i]->serves(static_cast<uint16_t>(address))) {
                served_by_[address] = static_cast<int8_t>(i);
                break;
            }
        }
    }
}

bool emulator::stand_in_rom() const { return machine(image_, setup_).stand_in_rom(); }

void emulator::start_banks(const bank_state& banks) { next_banks_ = banks; }

void emulator::see(const machine& m, uint16_t pc) {
    if (listed_[pc] != 0 && m.shows_image(pc)) {
        seen_[pc] |= listed_[pc] == (0x100u | m.read(pc)) ? SEEN_EXECUTED : SEEN_REWRITTEN;
        return;
    }
    if (bank_seen_.empty()) return;
    const std::optional<bank_byte> byte = m.bank_byte_at(pc);
    if (!byte) return;
    const int slot = setup_.banked->switching.slot_of(pc);
    if (slot < 0) return;
    const uint32_t bit =
        m.bank_byte_changed(*byte) ? 4u + static_cast<uint32_t>(slot) : static_cast<uint32_t>(slot);
    bank_seen_[index_of(byte->bank) * bank_size_ + byte->offset] |= static_cast<uint8_t>(1u << bit);
}

run_report emulator::run(const cpu_registers& start, uint64_t limit,
                         const progress_report& progress,
                         std::chrono::milliseconds progress_every) {
    // One machine for every run, made once and restarted: a run from each of
    // thousands of entries must not cost the making of thousands.
    if (machine_) {
        machine_->restart();
    } else {
        machine_ = std::make_unique<machine>(image_, setup_);
    }
    machine_->start_in(next_banks_);
    machine& m = *machine_;
    const uint32_t frame = frame_length(setup_.kind);
    const uint32_t interrupt = interrupt_length(setup_.kind);
    // The MSX's video processor holds its line until the status is read.
    const bool held_line = frame != 0 && interrupt == 0;
    bus b{&m, false};
    cpu z80(b, frame != 0);
    z80.load(start);
    // On the MSX a run from the reset leaves the slots to the BIOS; one from
    // a program's entry finds them as the program expects them, the stack
    // below the work area, and ends where the program returns to the reset.
    const bool program_entry = setup_.kind == machine_kind::msx && start.pc != SYSTEM_RESTART;
    if (program_entry) {
        m.return_from_msx_hooks(image_);
        m.write_port(MSX_SLOT_PORT, setup_.msx_entry_slots);
        if (start.sp == 0) z80ex_set_reg(z80.get(), regSP, MSX_STACK);
    }
    const bool exits_at_restart = setup_.cpm_program || setup_.msx_program || program_entry;

    run_report report;
    report.start = start.pc;
    uint64_t& t = report.tstates;
    uint64_t steps = 0;
    uint64_t next_frame = frame;
    uint64_t frame_start = 0;
    bool in_frame = false;

    uint64_t window = FIRST_LOOP_WINDOW;
    uint64_t next_checkpoint = window;
    uint64_t checkpoint_step = 0;
    auto kept = z80.state();
    bool quiet_at_checkpoint = frame == 0 || (!start.iff1 && !start.iff2);
    m.mark();

    const auto began = std::chrono::steady_clock::now();
    auto next_progress = began + progress_every;

    // The nops run one after another up to now, recorded only once
    // something other than a nop follows them.
    uint16_t slide_start = 0;
    uint32_t slide_length = 0;
    const auto record_slide = [&] {
        for (uint32_t i = 0; i < slide_length; ++i) see(m, static_cast<uint16_t>(slide_start + i));
        slide_length = 0;
    };

    uint8_t prefix = 0;  // the prefix the last step fetched, if any
    uint16_t previous = static_cast<uint16_t>(start.pc ^ 1u);
    while (t < limit) {
        const uint16_t pc = z80ex_get_reg(z80.get(), regPC);
        // A DD or FD that another prefix follows acts alone, so the next
        // prefix begins an instruction of its own.
        const bool begins = prefix == 0 || (is_index_prefix(prefix) &&
                                            (is_index_prefix(m.read(pc)) || m.read(pc) == 0xed));
        if (begins) {
            if (pc == previous && z80ex_doing_halt(z80.get()) != 0) {
                // Only an interrupt ends a halt.
                if (frame == 0 || z80ex_get_reg(z80.get(), regIFF1) == 0 ||
                    (held_line && !m.interrupts_enabled())) {
                    report.end = run_end::halted;
                    break;
                }
            } else {
                ++report.instructions;
            }
            if (exits_at_restart && pc == SYSTEM_RESTART) {
                report.end = run_end::program_exit;
                break;
            }
            if (prefix == 0 && served_by_[pc] >= 0) {
                call_registers registers = z80.call_state();
                const call_result result =
                    calls_[static_cast<size_t>(served_by_[pc])]->serve(registers, m);
                if (result == call_result::ended_run) {
                    report.end = run_end::program_exit;
                    break;
                }
                z80.set_call_state(registers);
                // As long as the ret the routine ends with.
                t += 10;
                previous = pc;
                continue;
            }
            if (prefix == 0 && m.read(pc) == NOP) {
                if (slide_length == 0 || pc != static_cast<uint16_t>(slide_start + slide_length)) {
                    record_slide();
                    slide_start = pc;
                }
                if (++slide_length == NOP_SLIDE) {
                    report.end = run_end::nop_slide;
                    break;
                }
            } else {
                record_slide();
                see(m, pc);
            }
            if (pc == kept[KEPT_PC] && steps != checkpoint_step && quiet_at_checkpoint &&
                !b.ei_fetched && !m.changed_since_mark() && z80.state_is(kept)) {
                report.end = run_end::endless_loop;
                break;
            }
            previous = pc;
        }
        t += static_cast<uint64_t>(z80ex_step(z80.get()));
        prefix = z80ex_last_op_type(z80.get());
        ++steps;

        if (frame != 0) {
            if (t >= next_frame) {
                frame_start = next_frame;
                next_frame += frame;
                in_frame = true;
                if (held_line) m.start_frame();
            }
            if (held_line) {
                if (prefix == 0 && m.interrupt_line()) t += static_cast<uint64_t>(z80ex_int(z80.get()));
            } else if (in_frame && prefix == 0) {
                if (t - frame_start < interrupt) {
                    t += static_cast<uint64_t>(z80ex_int(z80.get()));
                } else {
                    in_frame = false;
                }
            }
        }
        if (steps == next_checkpoint && prefix == 0) {
            kept = z80.state();
            checkpoint_step = steps;
            quiet_at_checkpoint = frame == 0 || (kept[KEPT_IFF1] == 0 && kept[KEPT_IFF2] == 0);
            b.ei_fetched = false;
            m.mark();
            if (window < LAST_LOOP_WINDOW) window *= 2;
            next_checkpoint = steps + window;
        } else if (steps == next_checkpoint) {
            ++next_checkpoint;
        }
        if (progress && steps % STEPS_BETWEEN_CLOCK_CHECKS == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= next_progress) {
                report.end_address = pc;
                progress(report, limit);
                next_progress = now + progress_every;
            }
        }
    }
    if (report.end == run_end::nop_slide) {
        report.end_address = slide_start;
    } else {
        record_slide();
        report.end_address = z80ex_get_reg(z80.get(), regPC);
    }
    for (const uint16_t address : m.changed_addresses()) {
        if (listed_[address] != 0) seen_[address] |= SEEN_MODIFIED;
    }
    if (m.banks_writable()) {
        bank_modified_.resize(bank_seen_.size(), 0);
        for (size_t i = 0; i < bank_seen_.size(); ++i) {
            const bank_byte byte{static_cast<bank_id>(i / bank_size_),
                                 static_cast<uint32_t>(i % bank_size_)};
            if (m.bank_byte_changed(byte)) bank_modified_[i] = 1;
        }
    }
    report.registers = registers_of(z80.get());
    return report;
}

namespace {

std::vector<uint16_t> addresses_with(const std::vector<uint8_t>& seen, uint8_t bit) {
    std::vector<uint16_t> result;
    for (uint32_t address = 0; address < seen.size(); ++address) {
        if ((seen[address] & bit) != 0) result.push_back(static_cast<uint16_t>(address));
    }
    return result;
}

std::vector<bank_mark> marks_with(const std::vector<uint8_t>& seen, uint32_t bank_size,
                                  uint32_t shift) {
    std::vector<bank_mark> result;
    for (size_t i = 0; i < seen.size(); ++i) {
        const uint32_t slots = (static_cast<uint32_t>(seen[i]) >> shift) & 0xfu;
        if (slots == 0) continue;
        for (uint8_t slot = 0; slot < MAX_SLOTS; ++slot) {
            if ((slots >> slot & 1u) != 0) {
                result.push_back({static_cast<bank_id>(i / bank_size),
                                  static_cast<uint32_t>(i % bank_size), slot});
            }
        }
    }
    return result;
}

}  // namespace

std::vector<bank_mark> emulator::bank_executed() const {
    return marks_with(bank_seen_, bank_size_, 0);
}

std::vector<bank_mark> emulator::bank_rewritten() const {
    return marks_with(bank_seen_, bank_size_, 4);
}

std::vector<bank_mark> emulator::bank_modified() const {
    std::vector<bank_mark> result;
    for (size_t i = 0; i < bank_modified_.size(); ++i) {
        if (bank_modified_[i] != 0) {
            result.push_back({static_cast<bank_id>(i / bank_size_),
                              static_cast<uint32_t>(i % bank_size_), NO_SLOT});
        }
    }
    return result;
}

std::vector<uint16_t> emulator::executed() const { return addresses_with(seen_, SEEN_EXECUTED); }

std::vector<uint16_t> emulator::modified() const { return addresses_with(seen_, SEEN_MODIFIED); }

std::vector<uint16_t> emulator::executed_rewritten() const {
    return addresses_with(seen_, SEEN_REWRITTEN);
}

}  // namespace dir80_host
