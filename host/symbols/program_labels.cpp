// SPDX-License-Identifier: MIT
#include "symbols/program_labels.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dir80_host {

void add_program_labels(const loaded_program& program, symbol_table& symbols) {
    // The program's labels that may be added: each name once, at an address
    // the user left unnamed. Decided on the user's table as it stands, before
    // any is added.
    std::vector<const std::string*> names;
    std::vector<uint16_t> addresses;
    std::unordered_set<std::string_view> offered;
    const auto offer = [&](uint16_t address, const std::string& name) {
        if (name.empty() || symbols.lookup(address, 0) || !offered.insert(name).second) return;
        names.push_back(&name);
        addresses.push_back(address);
    };
    for (const named_entry& entry : program.entries) offer(entry.address, entry.label);
    for (const named_address& label : program.labels) offer(label.address, label.name);
    if (names.empty()) return;
    // A name the user gave elsewhere is not used twice. Found before any
    // label is added, since adding moves the user's names.
    std::unordered_set<std::string_view> taken;
    for (const symbol& s : symbols.symbols()) {
        if (offered.count(s.name)) taken.insert(s.name);
    }
    std::vector<bool> free_name(names.size());
    for (size_t i = 0; i < names.size(); ++i) free_name[i] = !taken.count(*names[i]);
    for (size_t i = 0; i < names.size(); ++i) {
        if (free_name[i]) symbols.add(*names[i], addresses[i]);
    }
}

}  // namespace dir80_host
