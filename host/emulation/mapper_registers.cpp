// SPDX-License-Identifier: MIT
#include "emulation/mapper_registers.h"

namespace dir80_host {

mapper_registers::mapper_registers(const bank_switching& switching, const bank_state& start)
    : switching_(switching), held_(start) {}

int mapper_registers::choose(int slot, uint8_t value) {
    if (slot < 0) return -1;
    const bank_id bank = switching_.bank_of_value(value).value_or(NO_BANK);
    bank_id& held = held_[static_cast<size_t>(slot)];
    if (held == bank) return -1;
    held = bank;
    return slot;
}

int mapper_registers::store(uint16_t address, uint8_t value) {
    return choose(switching_.slot_switched_by_store(address), value);
}

int mapper_registers::out(uint16_t port, uint8_t value) {
    return choose(switching_.slot_switched_by_port(port), value);
}

bool mapper_registers::registers_in(uint16_t address) const {
    const uint32_t first = address & ~0x3ffu;
    const uint32_t last = first + 0x3ff;
    for (const bank_slot& slot : switching_.slots) {
        if (slot.by_store && slot.first_register <= last && slot.last_register >= first)
            return true;
    }
    return false;
}

}  // namespace dir80_host
