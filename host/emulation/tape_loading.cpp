// SPDX-License-Identifier: MIT
#include "emulation/tape_loading.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "emulation/machine.h"
#include "emulation/machine_kind.h"
#include "emulation/processor.h"
#include "emulation/rom_tape_trap.h"
#include "emulation/zx_keyboard.h"
#include "emulation/tape_signal.h"

namespace dir80_host {

namespace {

constexpr uint32_t FIRST_RAM = 0x4000;
constexpr uint32_t PAGE = 0x4000;
constexpr uint16_t ERR_NR = 23610;  // the ROM's last report, less one
constexpr uint16_t E_LINE = 23641;  // where the line being edited starts
constexpr uint8_t LOAD_TOKEN = 0xef;
constexpr uint64_t SECOND = 3500000;
// How long the loaders may be quiet before the program that started is
// taken (or loading is given up).
constexpr uint64_t QUIET = 5 * SECOND;
constexpr uint64_t BOOT_LIMIT = 20 * SECOND;
constexpr uint64_t SPARE_TIME = 60 * SECOND;
// The ROM is at its editor (or menu) once its keyboard scan has run for a
// while: eight reads of port 0xfe a frame, one for each half-row.
constexpr uint32_t SCAN_READS = 8;
constexpr uint32_t SCANNED_FRAMES = 25;
// Fuse's loader detection: reads close together with B counted on.
constexpr uint64_t DETECT_CLOSE = 500;
constexpr uint64_t DETECT_FAR = 1000;
constexpr uint32_t DETECT_COUNT = 10;
// A tape that nothing reads for this long stops.
constexpr uint64_t LISTENER_GONE = 100000;
constexpr uint64_t STEPS_BETWEEN_CLOCK_CHECKS = uint64_t{1} << 18;

constexpr uint8_t EAR_BIT = 0x40;
constexpr uint8_t UNUSED_BITS = 0xa0;

// The machine at one moment, to go back to: a program's first
// instruction, while the run goes on to see whether a loader follows.
struct checkpoint {
    uint64_t tstates = 0;
    cpu_registers registers;
    uint8_t paging = 0;
    std::vector<uint8_t> memory;
    std::array<std::vector<uint8_t>, 8> banks;
    size_t executed = 0;
    std::vector<block_fate> fates;
    size_t position = 0;
    uint64_t tape_tstates = 0;
    uint8_t basic_report = 0;
};

enum class typing : uint8_t { booting, first_key, rest, typed };

memory_image rom_image(const std::vector<uint8_t>& rom) {
    memory_image image;
    image.load(0, rom.data(), rom.size(), "rom", "rom");
    return image;
}

machine_setup machine_for(const tape_loading_setup& setup) {
    machine_setup result;
    result.kind = setup.kind;
    result.other_rom = setup.other_rom;
    return result;
}

size_t last_data_block(const tape_file& tape) {
    size_t last = tape.blocks().size();
    for (const tape_block& block : tape.blocks()) {
        if (carries_data(block)) last = block.index;
    }
    return last;
}

class loader_run : public port_input, public write_observer {
public:
    loader_run(tape_file& tape, const tape_loading_setup& setup)
        : tape_(tape),
          memory_(rom_image(setup.rom), machine_for(setup)),
          cpu_(memory_, {this, this, true}),
          signal_(tape, setup.kind == machine_kind::spectrum128),
          frame_(frame_length(setup.kind)),
          last_data_(last_data_block(tape)),
          writer_(memory_image::SIZE, 0),
          seen_(memory_image::SIZE, 0),
          opcode_(memory_image::SIZE, 0),
          block_ran_(tape.blocks().size() + 1, false),
          fates_(tape.blocks().size(), block_fate::not_reached) {
        signal_.stop_before_standard_blocks(true);
        limit_ = setup.limit;
        if (limit_ == 0) {
            limit_ = BOOT_LIMIT + SPARE_TIME;
            for (const tape_block& block : tape.blocks()) limit_ += block.duration;
        }
        next_frame_ = frame_;
    }

    tape_loading_result run(const loading_progress& progress) {
        cpu_registers reset;
        reset.af = reset.sp = 0xffff;
        cpu_.load(reset);
        uint64_t steps = 0;
        auto next_report = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!result_) {
            const uint64_t now = cpu_.tstates();
            if (!cpu_.inside_instruction()) {
                const uint16_t pc = cpu_.pc();
                if (seen_[pc] == 0) first_time(pc, now);
                if (pc == LD_BYTES_TRAP) at_trap(now);
                if (now >= next_frame_) each_frame(now);
                if (result_) break;
            }
            cpu_.step();
            if (progress && ++steps % STEPS_BETWEEN_CLOCK_CHECKS == 0) {
                const auto clock = std::chrono::steady_clock::now();
                if (clock >= next_report) {
                    progress(now, signal_.block(), signal_.tape_tstates(now));
                    next_report = clock + std::chrono::seconds(1);
                }
            }
        }
        return std::move(*result_);
    }

    uint8_t read_port(uint16_t port, uint64_t tstate) override {
        if ((port & 1) != 0) return 0xff;
        ++frame_reads_;
        uint8_t value = static_cast<uint8_t>(UNUSED_BITS | keys_.read(port, tstate));
        detect_loader(tstate);
        if (signal_.level(tstate)) value |= EAR_BIT;
        follow_tape();
        return value;
    }

    void wrote(uint16_t address) override { writer_[address] = writer_now_; }

private:
    // Fuse's loader detection, which plays the tape while a loader listens
    // and stops it when none does.
    void detect_loader(uint64_t tstate) {
        const auto b = static_cast<uint8_t>(cpu_.bc() >> 8);
        const uint64_t gap = tstate - last_read_;
        const auto counted = static_cast<uint8_t>(b - last_b_);
        last_read_ = tstate;
        last_b_ = b;
        const bool counting = counted == 1 || counted == 0xff;
        if (signal_.playing()) {
            if (gap > DETECT_FAR || !(counting || counted == 0)) {
                if (++misses_ > DETECT_COUNT) {
                    signal_.stop(tstate);
                    misses_ = 0;
                }
            } else {
                misses_ = 0;
                if (!exhausted()) activity(tstate);
            }
            return;
        }
        if (gap > DETECT_CLOSE || !counting) {
            hits_ = 0;
            return;
        }
        if (++hits_ > DETECT_COUNT && !exhausted()) {
            hits_ = 0;
            signal_.play(tstate);
            activity(tstate);
        }
    }

    // The bytes written while a block plays belong to it.
    void follow_tape() {
        if (!signal_.playing() || signal_.block() == followed_) return;
        followed_ = signal_.block();
        if (signal_.ended()) return;
        const tape_block& block = tape_.blocks()[followed_];
        if (carries_data(block)) writer_now_ = static_cast<uint16_t>(block.index + 1);
    }

    // No block with bytes is left to give (the last one is in its pause).
    bool exhausted() const {
        if (last_data_ == tape_.blocks().size()) return true;  // none at all
        const size_t at = signal_.block();  // past the last block once the tape has ended
        if (at != last_data_) return at > last_data_;
        return fates_[at] == block_fate::delivered || fates_[at] == block_fate::passed_over ||
               signal_.phase() == block_phase::pause;
    }

    void activity(uint64_t tstate) {
        tape_started_ = true;
        last_activity_ = tstate;
        block_candidate_.reset();
        address_candidate_.reset();
    }

    bool ld_bytes_paged() {
        std::optional<bool>& known = ld_bytes_[(memory_.paging() >> 4) & 1];
        if (!known) known = rom_has_ld_bytes(memory_);
        return *known;
    }

    void at_trap(uint64_t now) {
        if (!ld_bytes_paged() || exhausted()) return;
        activity(now);
        const std::vector<tape_block>& blocks = tape_.blocks();
        // The ROM reads the next block there is; what lies between (pauses,
        // texts, the tape's information) it passes by.
        while (!signal_.ended() && !carries_data(blocks[signal_.block()]) &&
               !carries_signal(blocks[signal_.block()])) {
            signal_.skip_block(now);
        }
        if (signal_.ended()) return;
        const tape_block& block = blocks[signal_.block()];
        const block_phase phase = signal_.phase();
        if (!standard_timing(block) || phase == block_phase::data || phase == block_phase::pause) {
            signal_.play(now);
            follow_tape();
            return;
        }
        writer_now_ = static_cast<uint16_t>(block.index + 1);
        const bool loaded = deliver_block(cpu_, block.bytes, block.length);
        fates_[block.index] = loaded ? block_fate::delivered : block_fate::passed_over;
        signal_.skip_block(now);
        activity(now);
    }

    void first_time(uint16_t pc, uint64_t now) {
        seen_[pc] = 1;
        opcode_[pc] = memory_.read(pc);
        executed_.push_back(pc);
        if (pc < FIRST_RAM || !tape_started_) return;
        const uint16_t writer = writer_[pc];
        if (writer == 0) return;  // the machine's own bytes, from before the tape
        const bool fresh = !block_ran_[writer];
        block_ran_[writer] = true;
        if (fresh && !block_candidate_) {
            block_candidate_ = take(now);
            if (exhausted()) finish(loading_end::program_started, &*block_candidate_);
        }
        if (!address_candidate_) address_candidate_ = take(now);
    }

    void each_frame(uint64_t now) {
        next_frame_ += frame_;
        type_on(now);
        frame_reads_ = 0;
        if (signal_.playing() && now - last_read_ > LISTENER_GONE) signal_.stop(now);
        const checkpoint* candidate = block_candidate_     ? &*block_candidate_
                                      : address_candidate_ ? &*address_candidate_
                                                           : nullptr;
        if (candidate && now - last_activity_ >= QUIET) {
            // Back in the ROM with an error, blocks left unread: the code
            // that ran was a loader that failed (on another ROM, say).
            if (!exhausted() && cpu_.pc() < FIRST_RAM && basic_error()) {
                finish(loading_end::stalled, nullptr);
            } else {
                finish(loading_end::program_started, candidate);
            }
        } else if (stage_ == typing::typed && !candidate &&
                   now - std::max(last_activity_, typed_at_) >= QUIET) {
            finish(loading_end::stalled, nullptr);
        } else if (stage_ == typing::booting && now >= BOOT_LIMIT) {
            finish(loading_end::stalled, nullptr);
        } else if (now >= limit_) {
            finish(loading_end::time_bound, candidate);
        }
    }

    // LOAD "" typed into the ROM's editor once it scans the keyboard:
    // J, which the Sinclair ROM's keyword mode takes for LOAD, and where
    // the editor took it for a letter (as OpenSE BASIC's does) the word
    // spelt out. A ROM without LD-BYTES paged in is the 128K's editor
    // ROM, whose menu starts with its tape loader.
    void type_on(uint64_t now) {
        using namespace keys;
        const key_chord quote = {SYMBOL_SHIFT, P};
        switch (stage_) {
            case typing::booting:
                if (frame_reads_ >= SCAN_READS && ++scanned_frames_ >= SCANNED_FRAMES) {
                    if (ld_bytes_paged()) {
                        keys_.press({{J}}, now, frame_);
                        stage_ = typing::first_key;
                    } else {
                        keys_.press({{ENTER}}, now, frame_);
                        stage_ = typing::rest;
                    }
                }
                break;
            case typing::first_key:
                if (keys_.done(now)) {
                    const auto line =
                        static_cast<uint16_t>(memory_.read(E_LINE) | memory_.read(E_LINE + 1) << 8);
                    if (memory_.read(line) == LOAD_TOKEN) {
                        keys_.press({quote, quote, {ENTER}}, now, frame_);
                    } else {
                        keys_.press({{CAPS_SHIFT, ZERO}, {L}, {O}, {A}, {D}, quote, quote, {ENTER}},
                                    now, frame_);
                    }
                    stage_ = typing::rest;
                }
                break;
            case typing::rest:
                if (keys_.done(now)) {
                    stage_ = typing::typed;
                    typed_at_ = now;
                }
                break;
            case typing::typed:
                break;
        }
    }

    // The ROM's last report is an error (not "0 OK" or "9 STOP statement").
    bool basic_error() const {
        constexpr uint8_t OK = 0, STOP_STATEMENT = 9;
        const auto report = static_cast<uint8_t>(memory_.read(ERR_NR) + 1);
        return report != OK && report != STOP_STATEMENT;
    }

    std::vector<block_fate> fates_now(uint64_t now) const {
        std::vector<block_fate> fates = fates_;
        const std::vector<bool>& played = signal_.played_through();
        for (size_t i = 0; i < fates.size(); ++i) {
            if (fates[i] == block_fate::not_reached && played[i]) fates[i] = block_fate::played;
        }
        if (!signal_.ended() && fates[signal_.block()] == block_fate::not_reached &&
            signal_.tape_tstates(now) > 0 && signal_.phase() != block_phase::leader &&
            signal_.phase() != block_phase::other) {
            fates[signal_.block()] = block_fate::cut_short;
        }
        return fates;
    }

    checkpoint take(uint64_t now) const {
        checkpoint c;
        c.tstates = now;
        c.registers = cpu_.registers();
        c.paging = memory_.paging();
        c.memory.resize(memory_image::SIZE - FIRST_RAM);
        for (uint32_t a = FIRST_RAM; a < memory_image::SIZE; ++a) {
            c.memory[a - FIRST_RAM] = memory_.read(static_cast<uint16_t>(a));
        }
        for (uint32_t bank = 0; bank < c.banks.size(); ++bank) {
            if (const uint8_t* bytes = memory_.ram_bank(bank))
                c.banks[bank].assign(bytes, bytes + PAGE);
        }
        c.executed = executed_.empty() ? 0 : executed_.size() - 1;
        c.fates = fates_now(now);
        c.position = signal_.block();
        c.tape_tstates = signal_.tape_tstates(now);
        c.basic_report = static_cast<uint8_t>(memory_.read(ERR_NR) + 1);
        return c;
    }

    void finish(loading_end end, const checkpoint* from) {
        const checkpoint now = from ? *from : take(cpu_.tstates());
        tape_loading_result result;
        result.end = end;
        result.program_found = from != nullptr;
        result.registers = now.registers;
        result.port_7ffd = now.paging;
        result.memory = now.memory;
        result.banks = now.banks;
        const size_t count = from ? now.executed : executed_.size();
        for (size_t i = 0; i < count; ++i) {
            result.loader_code.emplace_back(executed_[i], opcode_[executed_[i]]);
        }
        std::sort(result.loader_code.begin(), result.loader_code.end());
        result.blocks = now.fates;
        result.tape_position = now.position;
        result.tstates = now.tstates;
        result.tape_tstates = now.tape_tstates;
        result.limit = limit_;
        result.basic_report = now.basic_report;
        result.rom_never_loaded = !tape_started_;
        result.load_typed = stage_ != typing::booting;
        result_ = std::move(result);
    }

    tape_file& tape_;
    machine memory_;
    processor cpu_;
    tape_signal signal_;
    key_presses keys_;
    uint32_t frame_;
    size_t last_data_;
    uint64_t limit_ = 0;
    uint64_t next_frame_ = 0;

    typing stage_ = typing::booting;
    uint32_t frame_reads_ = 0;
    uint32_t scanned_frames_ = 0;
    uint64_t typed_at_ = 0;

    uint64_t last_read_ = 0;
    uint8_t last_b_ = 0;
    uint32_t hits_ = 0;
    uint32_t misses_ = 0;
    std::array<std::optional<bool>, 2> ld_bytes_;

    bool tape_started_ = false;
    uint64_t last_activity_ = 0;
    uint16_t writer_now_ = 0;
    size_t followed_ = SIZE_MAX;    // the block follow_tape saw last
    std::vector<uint16_t> writer_;  // per address: the block that wrote it, plus one; 0: none
    std::vector<uint8_t> seen_;
    std::vector<uint8_t> opcode_;
    std::vector<uint16_t> executed_;  // in the order they first ran
    std::vector<bool> block_ran_;
    std::vector<block_fate> fates_;
    std::optional<checkpoint> block_candidate_;
    std::optional<checkpoint> address_candidate_;
    std::optional<tape_loading_result> result_;
};

}  // namespace

tape_loading_result load_through_machine(tape_file& tape, const tape_loading_setup& setup,
                                         const loading_progress& progress) {
    auto run = std::make_unique<loader_run>(tape, setup);
    return run->run(progress);
}

}  // namespace dir80_host
