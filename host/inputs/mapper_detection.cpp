// SPDX-License-Identifier: MIT
#include "inputs/mapper_detection.h"

#include <algorithm>
#include <array>

#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr uint8_t LD_NN_A = 0x32;
constexpr uint8_t LD_A_N = 0x3e;
constexpr uint8_t LD_HL_NN = 0x21;
constexpr uint8_t LD_HL_N = 0x36;

struct telling_addresses {
    mapper_kind kind;
    std::vector<uint16_t> addresses;
};

// The addresses each mapper's programs store their bank numbers to: the
// first of each register, and ASCII16's 0x77ff, which its programs favour.
// Konami's 0x4000 switches nothing, yet its programs write it.
const std::array<telling_addresses, 4>& telling() {
    static const std::array<telling_addresses, 4> rows = {{
        {mapper_kind::ascii16, {0x6000, 0x7000, 0x77ff}},
        {mapper_kind::ascii8, {0x6000, 0x6800, 0x7000, 0x7800}},
        {mapper_kind::konami_scc, {0x5000, 0x7000, 0x9000, 0xb000}},
        {mapper_kind::konami, {0x4000, 0x6000, 0x8000, 0xa000}},
    }};
    return rows;
}

uint16_t word_at(const std::vector<uint8_t>& rom, size_t at) {
    return static_cast<uint16_t>(rom[at] | rom[at + 1] << 8);
}

}  // namespace

mapper_guess guess_msx_mapper(const std::vector<uint8_t>& rom) {
    std::vector<uint32_t> stores(0x10000, 0);
    for (size_t at = 0; at + 2 < rom.size(); ++at) {
        if (rom[at] == LD_NN_A) ++stores[word_at(rom, at + 1)];
    }
    mapper_guess guess;
    for (const telling_addresses& row : telling()) {
        mapper_evidence evidence{row.kind, 0, {}};
        for (const uint16_t address : row.addresses) {
            evidence.stores += stores[address];
            if (stores[address] > 0) evidence.by_address.emplace_back(address, stores[address]);
        }
        guess.evidence.push_back(std::move(evidence));
    }
    // The rows stand in the order of preference; fewer addresses first.
    std::stable_sort(guess.evidence.begin(), guess.evidence.end(),
                     [](const mapper_evidence& a, const mapper_evidence& b) { return a.stores > b.stores; });
    if (guess.evidence.front().stores > 0) guess.chosen = guess.evidence.front().kind;
    return guess;
}

std::string evidence_text(const mapper_guess& guess) {
    const mapper_evidence& best = guess.evidence.front();
    std::string text = std::string("mapper ") + mapper_name(best.kind) + ", from " +
                       std::to_string(best.stores) + (best.stores == 1 ? " store" : " stores") +
                       " to its switching addresses (";
    for (size_t i = 0; i < best.by_address.size(); ++i) {
        text += (i == 0 ? "" : ", ") + hex16(best.by_address[i].first) + " " +
                std::to_string(best.by_address[i].second);
    }
    text += "); the others: ";
    for (size_t i = 1; i < guess.evidence.size(); ++i) {
        text += std::string(i == 1 ? "" : ", ") + mapper_name(guess.evidence[i].kind) + " " +
                std::to_string(guess.evidence[i].stores);
    }
    return text;
}

void list_banks_by_writes(const std::vector<uint8_t>& rom, banked_image& banked,
                          uint8_t (*default_slot)(uint32_t bank)) {
    const bank_switching& switching = banked.switching;
    const size_t slots = switching.slots.size();
    std::vector<uint32_t> writes(static_cast<size_t>(switching.bank_count) * slots, 0);
    const auto record = [&](uint16_t address, uint8_t value) {
        const int slot = switching.slot_switched_by_store(address);
        const std::optional<bank_id> bank = switching.bank_of_value(value);
        if (slot >= 0 && bank) ++writes[static_cast<size_t>(*bank) * slots + static_cast<size_t>(slot)];
    };
    for (size_t at = 0; at + 4 < rom.size(); ++at) {
        if (rom[at] == LD_A_N && rom[at + 2] == LD_NN_A) record(word_at(rom, at + 3), rom[at + 1]);
        if (rom[at] == LD_HL_NN && rom[at + 3] == LD_HL_N) record(word_at(rom, at + 1), rom[at + 4]);
    }
    // Every store to a slot's register counts for the slot data pages use.
    std::vector<uint32_t> per_slot(slots, 0);
    for (size_t at = 0; at + 2 < rom.size(); ++at) {
        if (rom[at] != LD_NN_A) continue;
        const int slot = switching.slot_switched_by_store(word_at(rom, at + 1));
        if (slot >= 0) ++per_slot[static_cast<size_t>(slot)];
    }
    const auto busiest = std::max_element(per_slot.begin(), per_slot.end());
    std::vector<uint8_t> switchable;
    for (size_t slot = 0; slot < slots; ++slot) {
        if (switching.slots[slot].by_store) switchable.push_back(static_cast<uint8_t>(slot));
    }
    const auto fallback = [&](uint32_t bank) -> uint8_t {
        if (default_slot) return default_slot(bank);
        if (*busiest > 0) return static_cast<uint8_t>(busiest - per_slot.begin());
        return switchable.empty() ? 0 : switchable[bank % switchable.size()];
    };
    for (uint32_t bank = 0; bank < switching.bank_count; ++bank) {
        const auto id = static_cast<bank_id>(bank);
        if (switching.listed_at[bank] != NOT_LISTED) continue;
        uint32_t most = 0;
        for (size_t slot = 0; slot < slots; ++slot) {
            const uint32_t count = writes[bank * slots + slot];
            if (count > most) {
                most = count;
                banked.list(id, static_cast<uint8_t>(slot), listed_by::writes);
            }
        }
        for (size_t slot = 0; slot < slots && switching.listed_at[bank] == NOT_LISTED; ++slot) {
            if (switching.slots[slot].at_reset == id) banked.list(id, static_cast<uint8_t>(slot), listed_by::reset);
        }
        if (switching.listed_at[bank] == NOT_LISTED) banked.list(id, fallback(bank), listed_by::default_slot);
    }
}

}  // namespace dir80_host
