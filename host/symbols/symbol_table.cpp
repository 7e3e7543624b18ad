// SPDX-License-Identifier: MIT
#include "symbols/symbol_table.h"

#include <algorithm>
#include <array>

namespace dir80_host {

namespace {

// From this many symbols on, sorting by the address's bytes beats comparing.
constexpr size_t LARGE_TABLE = 1024;

constexpr size_t ADDRESSES = 0x10000;
// The addresses a large table indexes together: few enough symbols that a
// lookup reads a cache line or two of them.
constexpr size_t BLOCK = 16;

}  // namespace

void symbol_table::add(std::string_view name, uint16_t address) {
    if (!entries_.empty() && address < entries_.back().address) {
        sorted_ = false;
        indexed_ = false;
    } else if (indexed_) {
        // In order after a lookup, as labels are often added one by one
        // between lookups: the pages after the symbol's begin one later.
        for (size_t page = (address >> 8) + 1u; page < page_first_.size(); ++page) {
            ++page_first_[page];
        }
        block_first_.clear();
    }
    entries_.push_back(
        {static_cast<uint32_t>(names_.size()), address, static_cast<uint16_t>(name.size())});
    names_ += name;
}

void symbol_table::sort() const {
    if (indexed_) return;
    indexed_ = true;
    if (!sorted_) sort_entries();
    page_first_.fill(0);
    for (const entry& e : entries_) ++page_first_[(e.address >> 8) + 1u];
    for (size_t i = 1; i < page_first_.size(); ++i) page_first_[i] += page_first_[i - 1];
    block_first_.clear();
    if (entries_.size() < LARGE_TABLE) return;
    block_first_.assign(ADDRESSES / BLOCK + 1, 0);
    for (const entry& e : entries_) ++block_first_[e.address / BLOCK + 1u];
    for (size_t i = 1; i < block_first_.size(); ++i) block_first_[i] += block_first_[i - 1];
}

std::pair<uint32_t, uint32_t> symbol_table::span_around(uint16_t address) const {
    if (!block_first_.empty()) {
        return {block_first_[address / BLOCK], block_first_[address / BLOCK + 1u]};
    }
    return {page_first_[address >> 8], page_first_[(address >> 8) + 1u]};
}

void symbol_table::sort_entries() const {
    sorted_ = true;
    const auto address_below = [](const entry& a, const entry& b) { return a.address < b.address; };
    if (entries_.size() < LARGE_TABLE) {
        std::stable_sort(entries_.begin(), entries_.end(), address_below);
    } else {
        // Two passes of a counting sort, the low byte then the high one: each
        // pass is stable, so the order at one address stays as added.
        std::vector<entry> other(entries_.size());
        for (const unsigned shift : {0u, 8u}) {
            std::array<uint32_t, 257> first{};
            for (const entry& e : entries_) ++first[((e.address >> shift) & 0xff) + 1u];
            for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
            for (const entry& e : entries_) other[first[(e.address >> shift) & 0xff]++] = e;
            entries_.swap(other);
        }
    }
}

symbol_table::list symbol_table::symbols() const {
    sort();
    return list(*this);
}

std::optional<symbol_match> symbol_table::lookup(uint16_t address, uint32_t reach) const {
    sort();
    // The first symbol above address lies in its page (or block), or is the
    // next one's first: those before it are all below address, those after
    // all above.
    const auto [first, end] = span_around(address);
    const auto after =
        std::upper_bound(entries_.begin() + first, entries_.begin() + end, address,
                         [](uint16_t wanted, const entry& e) { return wanted < e.address; });
    if (after == entries_.begin()) return std::nullopt;
    const uint16_t nearest = std::prev(after)->address;
    const uint32_t offset = static_cast<uint32_t>(address - nearest);
    if (offset > reach) return std::nullopt;
    const auto first_at_nearest =
        std::lower_bound(entries_.begin() + span_around(nearest).first, after, nearest,
                         [](const entry& e, uint16_t wanted) { return e.address < wanted; });
    return symbol_match{ref(*first_at_nearest), static_cast<int32_t>(offset)};
}

}  // namespace dir80_host
