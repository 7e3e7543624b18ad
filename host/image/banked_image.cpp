// SPDX-License-Identifier: MIT
#include "image/banked_image.h"

namespace dir80_host {

const char* mapper_name(mapper_kind kind) {
    switch (kind) {
        case mapper_kind::ascii8: return "ascii8";
        case mapper_kind::ascii16: return "ascii16";
        case mapper_kind::konami: return "konami";
        case mapper_kind::konami_scc: return "konami-scc";
        case mapper_kind::sega: return "sega";
        case mapper_kind::spectrum128: return "spectrum128";
    }
    return "";
}

std::optional<mapper_kind> msx_mapper_named(std::string_view name) {
    for (const mapper_kind kind : {mapper_kind::ascii8, mapper_kind::ascii16, mapper_kind::konami,
                                   mapper_kind::konami_scc}) {
        if (name == mapper_name(kind)) return kind;
    }
    return std::nullopt;
}

int bank_switching::slot_of(uint32_t address) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (address >= slots[i].first && address < slots[i].first + slots[i].size) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int bank_switching::slot_switched_by_store(uint16_t address) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        const bank_slot& slot = slots[i];
        if (slot.by_store && address >= slot.first_register && address <= slot.last_register) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int bank_switching::slot_switched_by_port(uint16_t port) const {
    // The 128K decodes port 0x7ffd from A15 and A1 low.
    if ((port & 0x8002) != 0) return -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].by_port) return static_cast<int>(i);
    }
    return -1;
}

std::optional<bank_id> bank_switching::bank_of_value(uint8_t value) const {
    uint32_t bank = value;
    if (mapper == mapper_kind::spectrum128) bank &= 7;
    if (bank_count > 0 && (bank_count & (bank_count - 1)) == 0) bank &= bank_count - 1;
    if (bank >= bank_count) return std::nullopt;
    return static_cast<bank_id>(bank);
}

size_t bank_switching::banks_listed(size_t slot) const {
    if (slot >= slots.size()) return 0;
    size_t count = 0;
    for (const uint8_t listed : listed_at) count += listed == slot;
    return count;
}

bool bank_switching::switched_at(uint32_t address) const {
    const int slot = slot_of(address);
    return slot >= 0 && switched(static_cast<size_t>(slot));
}

bank_resolution resolve_bank(const bank_switching& switching, const bank_state& state,
                             uint32_t address) {
    const int slot = switching.slot_of(address);
    if (slot < 0) return {NO_BANK};
    const bank_id held = static_cast<size_t>(slot) < MAX_SLOTS ? state[static_cast<size_t>(slot)] : NO_BANK;
    const auto at_slot = [&](bank_id bank) {
        return bank >= 0 && static_cast<uint32_t>(bank) < switching.bank_count &&
               switching.listed_at[static_cast<size_t>(bank)] == slot;
    };
    if (!switching.switched(static_cast<size_t>(slot))) {
        if (held == NO_BANK || at_slot(held)) return {NO_BANK};
        return {std::nullopt, unresolved::listed_elsewhere, held};
    }
    if (held == NO_BANK) return {std::nullopt, unresolved::no_bank_known};
    if (!at_slot(held)) return {std::nullopt, unresolved::listed_elsewhere, held};
    return {held};
}

bank_state reset_state(const bank_switching& switching) {
    bank_state state = UNKNOWN_BANKS;
    for (size_t i = 0; i < switching.slots.size() && i < MAX_SLOTS; ++i) {
        if (switching.slots[i].at_reset) state[i] = *switching.slots[i].at_reset;
    }
    return state;
}

std::vector<bank_id> banked_image::switched_banks() const {
    std::vector<bank_id> banks;
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        if (switching.switched(switching.listed_at[bank])) banks.push_back(static_cast<bank_id>(bank));
    }
    return banks;
}

std::vector<bank_id> banked_image::listed_banks() const {
    std::vector<bank_id> banks;
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        if (switching.listed_at[bank] != NOT_LISTED) banks.push_back(static_cast<bank_id>(bank));
    }
    return banks;
}

namespace {

bank_slot slot_at(uint16_t first, uint32_t size, uint16_t first_register, uint16_t last_register,
                  std::optional<bank_id> at_reset) {
    bank_slot slot;
    slot.first = first;
    slot.size = size;
    slot.by_store = true;
    slot.first_register = first_register;
    slot.last_register = last_register;
    slot.at_reset = at_reset;
    return slot;
}

bank_slot fixed_slot(uint16_t first, uint32_t size, bank_id bank) {
    bank_slot slot;
    slot.first = first;
    slot.size = size;
    slot.at_reset = bank;
    return slot;
}

}  // namespace

uint32_t bank_size_of(mapper_kind kind) {
    switch (kind) {
        case mapper_kind::ascii8:
        case mapper_kind::konami:
        case mapper_kind::konami_scc:
            return 0x2000;
        default:
            return 0x4000;
    }
}

// The MSX mappers as their documentation gives them: ASCII's registers
// cover 2 KiB each and start with page 0 everywhere; Konami's start with
// pages 0-3 in order, and without the sound chip its first page stays.
bank_switching switching_of(mapper_kind kind, uint32_t bank_count) {
    bank_switching switching;
    switching.mapper = kind;
    switching.bank_count = bank_count;
    switching.listed_at.assign(bank_count, NOT_LISTED);
    switching.listed_why.assign(bank_count, listed_by::default_slot);
    std::vector<bank_slot>& slots = switching.slots;
    switch (kind) {
        case mapper_kind::ascii8:
            slots = {slot_at(0x4000, 0x2000, 0x6000, 0x67ff, 0), slot_at(0x6000, 0x2000, 0x6800, 0x6fff, 0),
                     slot_at(0x8000, 0x2000, 0x7000, 0x77ff, 0), slot_at(0xa000, 0x2000, 0x7800, 0x7fff, 0)};
            break;
        case mapper_kind::ascii16:
            slots = {slot_at(0x4000, 0x4000, 0x6000, 0x67ff, 0), slot_at(0x8000, 0x4000, 0x7000, 0x77ff, 0)};
            break;
        case mapper_kind::konami:
            slots = {fixed_slot(0x4000, 0x2000, 0), slot_at(0x6000, 0x2000, 0x6000, 0x7fff, 1),
                     slot_at(0x8000, 0x2000, 0x8000, 0x9fff, 2), slot_at(0xa000, 0x2000, 0xa000, 0xbfff, 3)};
            break;
        case mapper_kind::konami_scc:
            slots = {slot_at(0x4000, 0x2000, 0x5000, 0x57ff, 0), slot_at(0x6000, 0x2000, 0x7000, 0x77ff, 1),
                     slot_at(0x8000, 0x2000, 0x9000, 0x97ff, 2), slot_at(0xa000, 0x2000, 0xb000, 0xb7ff, 3)};
            break;
        case mapper_kind::sega:
            slots = {slot_at(0x0000, 0x4000, 0xfffd, 0xfffd, 0), slot_at(0x4000, 0x4000, 0xfffe, 0xfffe, 1),
                     slot_at(0x8000, 0x4000, 0xffff, 0xffff, 2)};
            break;
        case mapper_kind::spectrum128: {
            bank_slot top;
            top.first = 0xc000;
            top.size = 0x4000;
            top.by_port = true;
            slots = {fixed_slot(0x4000, 0x4000, 5), fixed_slot(0x8000, 0x4000, 2), top};
            break;
        }
    }
    for (bank_slot& slot : slots) {
        if (slot.at_reset && static_cast<uint32_t>(*slot.at_reset) >= bank_count) slot.at_reset.reset();
    }
    return switching;
}

bool banked_image::list(bank_id bank, uint8_t slot, listed_by why) {
    const size_t index = index_of(bank);
    if (index >= switching.listed_at.size() || switching.listed_at[index] == slot) return false;
    if (switching.listed_at[index] != NOT_LISTED && switching.listed_why[index] < why) return false;
    switching.listed_at[index] = slot;
    switching.listed_why[index] = why;
    return true;
}

memory_image banked_image::fixed_part(const memory_image& other) const {
    memory_image fixed;
    for (std::optional<uint32_t> at = other.next_loaded(0); at;) {
        uint32_t end = *at;
        while (end < memory_image::SIZE && other.loaded(end) && switching.slot_of(end) < 0) ++end;
        if (end == *at) {
            at = end + 1 < memory_image::SIZE ? other.next_loaded(end + 1) : std::nullopt;
            continue;
        }
        std::vector<uint8_t> run;
        for (uint32_t a = *at; a < end; ++a) run.push_back(other.byte(a));
        fixed.load(*at, run.data(), run.size(), file, file);
        at = end < memory_image::SIZE ? other.next_loaded(end) : std::nullopt;
    }
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        const uint8_t slot = switching.listed_at[bank];
        if (slot == NOT_LISTED || switching.switched(slot)) continue;
        fixed.load(switching.slots[slot].first, bank_bytes(static_cast<bank_id>(bank)), bank_size, file,
                   file + " (bank " + std::to_string(bank) + ")");
    }
    return fixed;
}

memory_image banked_image::bank_view(bank_id bank) const {
    memory_image image;
    image.load(switching.first_of(bank), bank_bytes(bank), bank_size, file, file);
    return image;
}

}  // namespace dir80_host
