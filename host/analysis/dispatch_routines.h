// SPDX-License-Identifier: MIT
// Routines that jump through a table their callers hand them: recognised
// once, from the user's rule or from the routine's own run (a jump through
// what a pair held when the routine was entered), and applied at every call
// or jump to them, wherever it was traced.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/pair_flow.h"

namespace dir80_host {

// One call or jump to a dispatch routine, with the table it hands over.
struct dispatch_use {
    dispatch_rule rule;
    bool user;        // the user's rule, not a guess
    uint16_t at;      // the call or jump
    held_value held;  // what the rule's pair held there
};

class dispatch_routines {
public:
    explicit dispatch_routines(const std::vector<dispatch_rule>& user_rules);

    // Whether a user's rule says a table follows each call to routine.
    bool table_follows(uint16_t routine) const;
    const dispatch_rule* user_rule(uint16_t routine) const;

    // A routine seen jumping through what pair held when it was entered;
    // the user's rule, or a routine learnt before, stands.
    void learn(uint16_t routine, dispatch_table pair, dispatch_entries entries);

    // The uses that calls (all recorded so far, in order) and the routines
    // known give rise to and that were not told before: calls recorded since
    // the last time, and calls recorded before to a routine learnt since.
    std::vector<dispatch_use> new_uses(const std::vector<call_fact>& calls, bool guessing);

private:
    struct known_routine {
        dispatch_rule rule;
        bool user;
    };
    void use(const known_routine& routine, const call_fact& call,
             std::vector<dispatch_use>& out) const;

    std::unordered_map<uint16_t, known_routine> routines_;
    std::vector<uint16_t> learnt_;  // routines learnt since the last new_uses
    std::unordered_map<uint16_t, std::vector<size_t>> calls_to_;  // per target: calls seen
    size_t calls_seen_ = 0;
    bool any_inline_ = false;  // a user's rule puts a table after the call
};

}  // namespace dir80_host
