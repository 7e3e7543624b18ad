// SPDX-License-Identifier: MIT
#include "symbols/program_labels.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dir80_host {

namespace {

// Adds names after those symbols holds: each name once, at an address the
// user left unnamed, and none the user gave elsewhere. Decided on the table
// as it stands, before any is added, so that the user's table is not copied.
class after_the_users {
public:
    explicit after_the_users(symbol_table& symbols) : symbols_(symbols) {}

    void offer(uint16_t address, const std::string& name) {
        if (name.empty() || symbols_.lookup(address, 0) || !offered_.insert(name).second) return;
        names_.push_back(&name);
        addresses_.push_back(address);
    }

    // Adding moves the user's names, so the names taken are found first.
    void add() {
        if (names_.empty()) return;
        std::unordered_set<std::string_view> taken;
        for (const symbol_ref& s : symbols_.symbols()) {
            if (offered_.count(s.name)) taken.insert(s.name);
        }
        std::vector<bool> free_name(names_.size());
        for (size_t i = 0; i < names_.size(); ++i) free_name[i] = !taken.count(*names_[i]);
        for (size_t i = 0; i < names_.size(); ++i) {
            if (free_name[i]) symbols_.add(*names_[i], addresses_[i]);
        }
    }

private:
    symbol_table& symbols_;
    std::vector<const std::string*> names_;
    std::vector<uint16_t> addresses_;
    std::unordered_set<std::string_view> offered_;
};

}  // namespace

void add_program_labels(const loaded_program& program, symbol_table& symbols) {
    after_the_users labels(symbols);
    for (const named_entry& entry : program.entries) labels.offer(entry.address, entry.label);
    for (const named_address& label : program.labels) labels.offer(label.address, label.name);
    labels.add();
}

void add_named_addresses(const std::vector<named_address>& names, symbol_table& symbols) {
    after_the_users labels(symbols);
    for (const named_address& name : names) labels.offer(name.address, name.name);
    labels.add();
}

}  // namespace dir80_host
