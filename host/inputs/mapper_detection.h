// SPDX-License-Identifier: MIT
// What a ROM's own code says about its mapper and its banks, read from its
// bytes before anything is traced: which mapper's switching addresses its
// ld (nn),a instructions store to (the way MSX emulators have long told
// MegaROMs apart), and which slot each bank is switched into where a
// constant is written (ld a,n then ld (nn),a; ld hl,nn then ld (hl),n).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/banked_image.h"

namespace dir80_host {

// The stores to one mapper's telling addresses.
struct mapper_evidence {
    mapper_kind kind;
    uint32_t stores = 0;
    std::vector<std::pair<uint16_t, uint32_t>> by_address;  // address, count
};

struct mapper_guess {
    std::optional<mapper_kind> chosen;  // none: no store to any of them
    std::vector<mapper_evidence> evidence;  // every MSX mapper, the chosen one first
};

// Counts the stores to each MSX mapper's telling addresses in rom and
// picks the mapper with the most; a tie goes to the mapper with fewer
// telling addresses, then to ascii16, ascii8, konami-scc, konami in turn.
mapper_guess guess_msx_mapper(const std::vector<uint8_t>& rom);

// One line for the messages: the mapper chosen and the counts it rests on.
std::string evidence_text(const mapper_guess& guess);

// Lists each bank of switching not listed yet in a slot: where the ROM's
// constant writes switch it most often (a tie goes to the lower slot),
// else where the reset shows it first, else at default_slot(bank), or
// without one where the code switches banks most (the slot its data
// pages go through), or with no writes at all the n-th slot with a
// register for bank n, round again.
void list_banks_by_writes(const std::vector<uint8_t>& rom, banked_image& banked,
                          uint8_t (*default_slot)(uint32_t bank));

}  // namespace dir80_host
