// SPDX-License-Identifier: MIT
#include "emulation/rzx_playback.h"

#include <memory>

#include "emulation/processor.h"

namespace dir80_host {

namespace {

constexpr uint8_t SEEN_EXECUTED = 1;
constexpr uint8_t SEEN_REWRITTEN = 2;
constexpr uint8_t SEEN_MODIFIED = 4;
constexpr uint8_t REFRESH_BITS = 0x7f;
constexpr uint16_t PAGED = 0xc000;

// The opcode fetches between two readings of the refresh register.
uint32_t fetches_between(uint8_t before, uint8_t after) {
    return static_cast<uint32_t>(static_cast<uint8_t>(after - before) & REFRESH_BITS);
}

class player : public port_input {
public:
    player(const memory_image& listed, input_recording& recording, const playback_setup& setup)
        : listed_(listed), recording_(recording), setup_(setup), seen_(memory_image::SIZE, 0) {}

    playback_result play() {
        begin(recording_.start());
        std::optional<loaded_program> restart;
        uint32_t carried = 0;  // fetches an interrupt made, which count in the next frame
        while (!result_.out_of_step && !result_.time_bound) {
            const frame_step step = recording_.next_frame(restart);
            if (step == frame_step::out_of_step) result_.out_of_step = true;
            if (step != frame_step::ready) break;
            if (restart) {
                note_changes();
                begin(*restart);
                carried = 0;
            }
            run_frame(recording_.fetches(), carried);
            if (result_.out_of_step || result_.time_bound) break;
            ++result_.frames;
            const uint8_t before = cpu_->refresh();
            cpu_->interrupt();
            carried = fetches_between(before, cpu_->refresh());
        }
        note_changes();
        result_.end_pc = cpu_->pc();
        result_.tstates += cpu_->tstates();
        for (uint32_t a = 0; a < memory_image::SIZE; ++a) {
            const auto address = static_cast<uint16_t>(a);
            if (seen_[a] & SEEN_EXECUTED) result_.executed.push_back(address);
            if (seen_[a] & SEEN_REWRITTEN) result_.rewritten.push_back(address);
            if (seen_[a] & SEEN_MODIFIED) result_.modified.push_back(address);
        }
        return std::move(result_);
    }

    uint8_t read_port(uint16_t, uint64_t) override {
        const std::optional<uint8_t> byte = recording_.next_input();
        if (!byte) {
            result_.out_of_step = true;
            return 0xff;
        }
        return *byte;
    }

private:
    // The machine as the snapshot has it, with the ROMs of the setup.
    void begin(const loaded_program& snapshot) {
        if (cpu_) result_.tstates += cpu_->tstates();
        machine_setup setup = setup_.machine;
        setup.kind = snapshot.machine;
        if (snapshot.banks && setup.kind == machine_kind::spectrum128) {
            setup.paging = snapshot.banks->port_7ffd;
            setup.shown_bank = snapshot.banks->shown_at_c000;
            setup.banks = snapshot.banks->ram;
        }
        cpu_.reset();
        machine_ = std::make_unique<machine>(snapshot.image, setup);
        start_ = snapshot.image;
        cpu_ = std::make_unique<processor>(*machine_, processor_wiring{this, nullptr, false});
        cpu_->load(snapshot.registers.value_or(cpu_registers{}));
    }

    bool shows_listed(uint16_t address) const {
        if (address < PAGED || !setup_.listed_bank) return true;
        return (machine_->paging() & 7u) == *setup_.listed_bank;
    }

    void see(uint16_t pc) {
        if (!listed_.loaded(pc) || !shows_listed(pc)) return;
        seen_[pc] |= listed_.byte(pc) == machine_->read(pc) ? SEEN_EXECUTED : SEEN_REWRITTEN;
    }

    // Runs whole instructions until the frame's fetches are made.
    void run_frame(size_t fetches, uint32_t fetched) {
        while (fetched < fetches || cpu_->inside_instruction()) {
            if (!cpu_->inside_instruction()) {
                see(cpu_->pc());
                ++result_.instructions;
            }
            const uint8_t before = cpu_->refresh();
            cpu_->step();
            fetched += fetches_between(before, cpu_->refresh());
            if (result_.out_of_step) return;
            if (setup_.limit != 0 && result_.tstates + cpu_->tstates() >= setup_.limit) {
                result_.time_bound = true;
                return;
            }
        }
    }

    // Listed bytes that the run changed from what its snapshot held.
    void note_changes() {
        if (!machine_) return;
        for (uint32_t a = 0; a < memory_image::SIZE; ++a) {
            const auto address = static_cast<uint16_t>(a);
            if (!listed_.loaded(a) || !start_.loaded(a) || !shows_listed(address)) continue;
            if (listed_.byte(a) == start_.byte(a) && machine_->read(address) != start_.byte(a)) {
                seen_[a] |= SEEN_MODIFIED;
            }
        }
    }

    const memory_image& listed_;
    input_recording& recording_;
    const playback_setup& setup_;
    std::vector<uint8_t> seen_;
    std::unique_ptr<machine> machine_;
    std::unique_ptr<processor> cpu_;
    memory_image start_;
    playback_result result_;
};

}  // namespace

playback_result play_recording(const memory_image& listed, input_recording& recording,
                               const playback_setup& setup) {
    return player(listed, recording, setup).play();
}

}  // namespace dir80_host
