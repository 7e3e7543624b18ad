// SPDX-License-Identifier: MIT
// Memory larger than the 64 KiB the processor sees at once: banks (the
// pages of a ROM, the RAM banks of a 128K Spectrum) and the slots of the
// address space a mapper switches them into. Each bank is listed in one
// slot, the one it runs in. A slot that lists one bank alone is fixed: that
// bank belongs to the plain image, and its addresses are written as they
// are. A slot that lists more is switched: each of its banks is a view of
// its own, and its addresses carry their bank ("03:8123").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/memory_image.h"

namespace dir80_host {

// A bank's number as its mapper counts (a ROM page, a RAM bank), or none:
// the fixed part of the address space.
using bank_id = int16_t;
constexpr bank_id NO_BANK = -1;
// A bank (never NO_BANK) as an index into per-bank lists.
inline size_t index_of(bank_id bank) { return static_cast<size_t>(bank); }

constexpr size_t MAX_SLOTS = 4;
constexpr uint32_t MAX_BANKS = 256;

enum class mapper_kind : uint8_t { ascii8, ascii16, konami, konami_scc, sega, spectrum128 };

// The mapper's name as --mapper takes it and messages say it.
const char* mapper_name(mapper_kind kind);
// The MSX mapper --mapper names: ascii8, ascii16, konami or konami-scc.
std::optional<mapper_kind> msx_mapper_named(std::string_view name);

// A window of the address space that banks are mapped into, and the
// writes that choose its bank: a store to an address in [first_register,
// last_register], or on the 128K an out to port 0x7ffd; some slots hold
// one bank for good (the 128K's 0x4000 and 0x8000, Konami's 0x4000).
struct bank_slot {
    uint16_t first = 0;
    uint32_t size = 0;
    bool by_store = false;
    uint16_t first_register = 0;
    uint16_t last_register = 0;
    bool by_port = false;
    std::optional<bank_id> at_reset;  // the bank it holds when the machine starts
};

// In listed_at: a bank the input does not hold (a snapshot may lack one).
constexpr uint8_t NOT_LISTED = 0xff;

// What lists a bank in its slot, the firmest first: the machine itself
// (an MSX header's page, a 128K's banks), the user (a control file's or
// --entry's address in the bank), the code's constant writes, the paths
// the analysis followed, the reset, or nothing (a default): a firmer
// reason may move a bank that a weaker one listed.
enum class listed_by : uint8_t { machine, user, writes, analysis, reset, default_slot };

// The mapper as the analysis sees it: where its slots lie, how a write
// chooses their banks, and which bank each is listed at.
struct bank_switching {
    mapper_kind mapper = mapper_kind::ascii8;
    std::vector<bank_slot> slots;  // ascending, not overlapping
    uint32_t bank_count = 0;
    std::vector<uint8_t> listed_at;  // per bank: the slot it is listed in, or NOT_LISTED
    std::vector<listed_by> listed_why;  // per bank: what listed it there

    // The slot that holds address, or -1.
    int slot_of(uint32_t address) const;
    // The slot a store to address switches, or -1.
    int slot_switched_by_store(uint16_t address) const;
    // The slot an out to port switches, or -1.
    int slot_switched_by_port(uint16_t port) const;
    // The bank that writing value chooses (the 128K takes bits 0-2; a ROM
    // smaller than the register's reach repeats).
    std::optional<bank_id> bank_of_value(uint8_t value) const;
    // How many banks are listed in slot: more than one makes it switched.
    size_t banks_listed(size_t slot) const;
    bool switched(size_t slot) const { return banks_listed(slot) > 1; }
    // Whether address lies in a switched slot.
    bool switched_at(uint32_t address) const;
    // The first and last address of bank's slot.
    uint32_t first_of(bank_id bank) const { return slots[listed_at[index_of(bank)]].first; }
    uint32_t last_of(bank_id bank) const {
        const bank_slot& slot = slots[listed_at[index_of(bank)]];
        return slot.first + slot.size - 1;
    }
};

// What each slot holds on a path: a bank, or NO_BANK where nothing says.
using bank_state = std::array<bank_id, MAX_SLOTS>;
constexpr bank_state UNKNOWN_BANKS = {NO_BANK, NO_BANK, NO_BANK, NO_BANK};

// Which view an address shows on a path whose slots hold state: the fixed
// part (NO_BANK), a bank of a switched slot, or none, and why not.
enum class unresolved : uint8_t { none, no_bank_known, listed_elsewhere };
struct bank_resolution {
    std::optional<bank_id> bank;
    unresolved why = unresolved::none;
    bank_id held = NO_BANK;  // for listed_elsewhere: the bank the path put there
};
bank_resolution resolve_bank(const bank_switching& switching, const bank_state& state,
                             uint32_t address);

// The reset's banks, where the mapper starts with known ones.
bank_state reset_state(const bank_switching& switching);

// The slots and registers of a mapper for bank_count banks (each listed
// nowhere yet), and the size of its banks.
bank_switching switching_of(mapper_kind kind, uint32_t bank_count);
uint32_t bank_size_of(mapper_kind kind);

// Every bank's bytes and the mapper that maps them.
struct banked_image {
    // Lists bank in slot, and records why, unless something firmer listed it.
    // Returns whether it moved.
    bool list(bank_id bank, uint8_t slot, listed_by why);

    bank_switching switching;
    uint32_t bank_size = 0;
    std::vector<uint8_t> bytes;  // bank after bank, by number
    std::string file;            // where they were read from, for messages

    const uint8_t* bank_bytes(bank_id bank) const {
        return bytes.data() + index_of(bank) * bank_size;
    }
    // The banks in switched slots, by number: those that are views of their own.
    std::vector<bank_id> switched_banks() const;
    // Every bank it holds, by number.
    std::vector<bank_id> listed_banks() const;
    // The bank's bytes alone, at its slot.
    memory_image bank_view(bank_id bank) const;
    // The fixed part: other's bytes outside every slot, and the banks of
    // the slots that list one alone.
    memory_image fixed_part(const memory_image& other) const;
};

}  // namespace dir80_host
