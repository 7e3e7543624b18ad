// SPDX-License-Identifier: MIT
#include "symbols/program_labels.h"

#include <string>
#include <unordered_set>

namespace dir80_host {

namespace {

// Adds names after those symbols holds: none where an earlier one stands,
// and none twice.
class after_the_users {
public:
    explicit after_the_users(symbol_table& symbols) : symbols_(symbols), users_(symbols) {
        for (const symbol& s : symbols.symbols()) taken_.insert(s.name);
    }
    void add(uint16_t address, const std::string& name) {
        if (name.empty() || users_.lookup(address, 0) || !taken_.insert(name).second) return;
        symbols_.add(name, address);
    }

private:
    symbol_table& symbols_;
    const symbol_table users_;
    std::unordered_set<std::string> taken_;
};

}  // namespace

void add_program_labels(const loaded_program& program, symbol_table& symbols) {
    after_the_users labels(symbols);
    for (const named_entry& entry : program.entries) labels.add(entry.address, entry.label);
    for (const named_address& label : program.labels) labels.add(label.address, label.name);
}

void add_named_addresses(const std::vector<named_address>& names, symbol_table& symbols) {
    after_the_users labels(symbols);
    for (const named_address& name : names) labels.add(name.address, name.name);
}

}  // namespace dir80_host
