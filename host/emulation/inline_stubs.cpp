// SPDX-License-Identifier: MIT
#include "emulation/inline_stubs.h"

#include <algorithm>

#include "analysis/inline_rules.h"
#include "image/memory_image.h"

namespace dir80_host {

inline_stubs::inline_stubs(std::vector<inline_rule> rules) : rules_(std::move(rules)) {}

const inline_rule* inline_stubs::rule_at(uint16_t address) const {
    // A later rule for the same routine replaces an earlier one.
    const auto found = std::find_if(rules_.rbegin(), rules_.rend(),
                                    [&](const inline_rule& r) { return r.target == address; });
    return found == rules_.rend() ? nullptr : &*found;
}

bool inline_stubs::serves(uint16_t address) const { return rule_at(address) != nullptr; }

// The data starts at the return address; a rule that ends at a byte looks
// no further than the address space.
call_result inline_stubs::serve(call_registers& registers, machine& memory) {
    const inline_rule& rule = *rule_at(registers.pc);
    const uint16_t data = pop_word(registers, memory);
    uint32_t length = 0;
    if (const std::optional<uint32_t> fixed = fixed_inline_length(rule)) {
        length = *fixed;
    } else {
        while (length < memory_image::SIZE &&
               !ends_inline_data(rule, memory.read(static_cast<uint16_t>(data + length)))) {
            ++length;
        }
        ++length;
    }
    registers.pc = static_cast<uint16_t>(data + length);
    return call_result::returned;
}

}  // namespace dir80_host
