// SPDX-License-Identifier: MIT
#include "symbols/symbol_table.h"

#include <algorithm>

namespace dir80_host {

namespace {

bool address_below(const symbol& a, const symbol& b) { return a.address < b.address; }

constexpr size_t ADDRESSES = 0x10000;
// From this many symbols on, one pass per address beats comparing them.
constexpr size_t LARGE_TABLE = 4096;

}  // namespace

void symbol_table::add(std::string name, uint16_t address) {
    if (!symbols_.empty() && address < symbols_.back().address) sorted_ = false;
    symbols_.push_back({std::move(name), address});
}

void symbol_table::sort() const {
    if (sorted_) return;
    if (symbols_.size() < LARGE_TABLE) {
        std::stable_sort(symbols_.begin(), symbols_.end(), address_below);
    } else {
        // A counting sort by address, as stable: each symbol's place is
        // counted, then the symbols are swapped along the cycles of places,
        // in the table itself rather than in a second one.
        std::vector<uint32_t> first(ADDRESSES + 1, 0);
        for (const symbol& s : symbols_) ++first[s.address + 1u];
        for (size_t address = 1; address <= ADDRESSES; ++address)
            first[address] += first[address - 1];
        std::vector<uint32_t> place(symbols_.size());
        for (size_t i = 0; i < symbols_.size(); ++i) place[i] = first[symbols_[i].address]++;
        for (size_t i = 0; i < symbols_.size(); ++i) {
            while (place[i] != i) {
                const uint32_t to = place[i];
                std::swap(symbols_[i], symbols_[to]);
                std::swap(place[i], place[to]);
            }
        }
    }
    sorted_ = true;
}

const std::vector<symbol>& symbol_table::symbols() const {
    sort();
    return symbols_;
}

std::optional<symbol_match> symbol_table::lookup(uint16_t address, uint32_t reach) const {
    sort();
    const auto after =
        std::upper_bound(symbols_.begin(), symbols_.end(), address,
                         [](uint16_t wanted, const symbol& s) { return wanted < s.address; });
    if (after == symbols_.begin()) return std::nullopt;
    const uint16_t nearest = std::prev(after)->address;
    const uint32_t offset = static_cast<uint32_t>(address - nearest);
    if (offset > reach) return std::nullopt;
    const auto first_at_nearest =
        std::lower_bound(symbols_.begin(), after, nearest,
                         [](const symbol& s, uint16_t wanted) { return s.address < wanted; });
    return symbol_match{&*first_at_nearest, static_cast<int32_t>(offset)};
}

}  // namespace dir80_host
