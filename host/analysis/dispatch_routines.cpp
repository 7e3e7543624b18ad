// SPDX-License-Identifier: MIT
#include "analysis/dispatch_routines.h"

namespace dir80_host {

dispatch_routines::dispatch_routines(const std::vector<dispatch_rule>& user_rules) {
    // A later rule for the same routine replaces an earlier one.
    for (const dispatch_rule& rule : user_rules) {
        routines_[rule.routine] = {rule, true};
        any_inline_ = any_inline_ || rule.table == dispatch_table::inline_after;
    }
}

const dispatch_rule* dispatch_routines::user_rule(uint16_t routine) const {
    const auto found = routines_.find(routine);
    return found != routines_.end() && found->second.user ? &found->second.rule : nullptr;
}

bool dispatch_routines::table_follows(uint16_t routine) const {
    if (!any_inline_) return false;
    const dispatch_rule* rule = user_rule(routine);
    return rule && rule->table == dispatch_table::inline_after;
}

void dispatch_routines::learn(uint16_t routine, dispatch_table pair, dispatch_entries entries) {
    if (routines_.count(routine) != 0) return;
    dispatch_rule rule;
    rule.routine = routine;
    rule.table = pair;
    rule.entries = entries;
    routines_[routine] = {rule, false};
    learnt_.push_back(routine);
}

void dispatch_routines::use(const known_routine& routine, const call_fact& call,
                            std::vector<dispatch_use>& out) const {
    if (routine.rule.table == dispatch_table::inline_after) return;
    const held_value& held = call.pairs[static_cast<size_t>(routine.rule.table)];
    if (!held.known && !held.variable_known) return;
    out.push_back({routine.rule, routine.user, call.at, held});
}

std::vector<dispatch_use> dispatch_routines::new_uses(const std::vector<call_fact>& calls,
                                                      bool guessing) {
    std::vector<dispatch_use> uses;
    // Routines learnt since: every call seen before to them.
    for (const uint16_t routine : learnt_) {
        const auto found = calls_to_.find(routine);
        if (found == calls_to_.end() || !guessing) continue;
        for (const size_t index : found->second) use(routines_.at(routine), calls[index], uses);
    }
    learnt_.clear();
    for (; calls_seen_ < calls.size(); ++calls_seen_) {
        const call_fact& call = calls[calls_seen_];
        calls_to_[call.target].push_back(calls_seen_);
        const auto found = routines_.find(call.target);
        if (found == routines_.end() || (!found->second.user && !guessing)) continue;
        use(found->second, call, uses);
    }
    return uses;
}

}  // namespace dir80_host
