// SPDX-License-Identifier: MIT
// A mapper's registers as a run writes them: which bank each slot holds
// now. The slots, their registers and the reset's banks are the image's
// description of the mapper (banked_image.h), the same that the analysis
// follows, so that a run and a trace switch banks alike.
#pragma once

#include <cstdint>

#include "image/banked_image.h"

namespace dir80_host {

class mapper_registers {
public:
    // Starts with the banks of start (the reset's, or a snapshot's).
    mapper_registers(const bank_switching& switching, const bank_state& start);

    // A store of value to address: the slot it switched, or -1 where the
    // address is no register (or the slot holds that bank already). A
    // value past the ROM's last bank leaves the slot holding none.
    int store(uint16_t address, uint8_t value);
    // An out of value to port: the same, for the 128K's 0x7ffd.
    int out(uint16_t port, uint8_t value);
    // Holds bank in slot, as a run that starts in that bank needs.
    void hold(size_t slot, bank_id bank) { held_[slot] = bank; }

    // What slot holds now: a bank, or NO_BANK for none.
    bank_id held(size_t slot) const { return held_[slot]; }
    const bank_state& state() const { return held_; }
    const bank_switching& switching() const { return switching_; }

    // Whether any register lies in the 1 KiB page from address on.
    bool registers_in(uint16_t address) const;

private:
    int choose(int slot, uint8_t value);

    const bank_switching& switching_;
    bank_state held_;
};

}  // namespace dir80_host
