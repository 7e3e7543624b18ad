// SPDX-License-Identifier: MIT
// What the tracer of one view of a banked program is given and gives back:
// the mapper and the view's bank, the routines known to switch banks, the
// roots other views hand over, and the paths that go on in another view.
// The project traces every view and passes these between them.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/analysis_request.h"
#include "image/banked_image.h"
#include "image/memory_image.h"

namespace dir80_host {

enum class helper_form : uint8_t {
    call_register,  // the bank in a register, the address in a pair
    call_inline,    // after the call: the bank byte, then the address word
    call_inline_word_first,  // after the call: the address word, then the bank byte
    switch_register,  // maps the bank in a register into one slot and returns
};

// A routine that switches banks for its callers.
struct bank_helper {
    uint16_t routine = 0;
    bank_id bank = NO_BANK;  // the view the routine lies in
    helper_form form = helper_form::call_register;
    uint8_t bank_register = 7;  // by its encoding: b c d e h l, then a as 7
    dispatch_table target = dispatch_table::hl;  // bc de hl ix iy
    uint16_t slot_address = 0;  // switch_register: an address in the slot it maps
    bool user = false;          // the user's rule, not recognised
};

inline bool same_helper(const bank_helper& a, const bank_helper& b) {
    return a.routine == b.routine && a.bank == b.bank;
}

// How a path came into this view from another: the root, what the slots
// held there, and the instruction that led here.
struct handed_root {
    uint16_t address;
    bank_state state;
    uint16_t from;
    bank_id from_bank;
    bool call;
};

// A path that goes on in another view: the instruction, where it goes, the
// view (NO_BANK for the fixed part) and what the slots hold there.
struct bank_exit {
    uint16_t from;
    uint16_t target;
    bank_id bank;
    bool call;
    bank_state state;
};

struct bank_view {
    const bank_switching* switching = nullptr;
    bank_id bank = NO_BANK;               // the view's bank; NO_BANK: the fixed part
    const memory_image* fixed = nullptr;  // the fixed part, where paths from a bank go on
    bank_state entry_state = UNKNOWN_BANKS;  // what the slots hold at the view's own entries
    std::vector<bank_helper> helpers;
    std::vector<handed_root> handed;  // in the order they came
};

}  // namespace dir80_host
