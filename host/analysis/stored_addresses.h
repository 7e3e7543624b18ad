// SPDX-License-Identifier: MIT
// Code addresses kept in memory: an address stored into a variable
// (ld hl,nn; ld (var),hl) that code later jumps through (ld hl,(var);
// jp (hl)), and hooks written as a jp (ld a,0xc3; ld (hook),a; ld hl,nn;
// ld (hook+1),hl) that code calls or jumps to. Either side may be traced
// first; each stored address is told once its variable is used.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "analysis/code_map.h"
#include "analysis/pair_flow.h"

namespace dir80_host {

struct stored_use {
    uint16_t value;      // the code address stored
    uint16_t stored_at;  // the instruction that stored it
    uint16_t used_at;    // the jump or call through the variable
};

class stored_addresses {
public:
    stored_addresses();

    // The variable is jumped through at at.
    void use(uint16_t variable, uint16_t at);
    // Takes the stores and the code references recorded since last time.
    void learn(const std::vector<store_fact>& stores,
               const std::vector<code_reference>& references);
    // The stored addresses whose variables are used, each told once.
    std::vector<stored_use> new_targets();

private:
    struct stored_value {
        uint16_t value;
        uint16_t at;
    };
    std::vector<bool> used_;
    std::vector<uint16_t> used_at_;
    std::vector<bool> jump_written_;  // ld (var),a of 0xc3: var+1 holds the jump's target
    std::vector<bool> called_;        // code refers to the address as a call or jump target
    std::vector<uint16_t> called_from_;
    std::unordered_map<uint16_t, std::vector<stored_value>> values_;
    size_t stores_seen_ = 0;
    size_t references_seen_ = 0;
    std::vector<stored_use> pending_;
};

}  // namespace dir80_host
