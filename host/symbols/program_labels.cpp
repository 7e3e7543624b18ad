// SPDX-License-Identifier: MIT
#include "symbols/program_labels.h"

#include <string>
#include <unordered_set>

namespace dir80_host {

void add_program_labels(const loaded_program& program, symbol_table& symbols) {
    std::unordered_set<std::string> taken;
    for (const symbol& s : symbols.symbols()) taken.insert(s.name);
    const symbol_table users = symbols;
    const auto add = [&](uint16_t address, const std::string& name) {
        if (name.empty() || users.lookup(address, 0) || !taken.insert(name).second) return;
        symbols.add(name, address);
    };
    for (const named_entry& entry : program.entries) add(entry.address, entry.label);
    for (const named_address& label : program.labels) add(label.address, label.name);
}

}  // namespace dir80_host
