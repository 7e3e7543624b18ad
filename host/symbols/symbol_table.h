// SPDX-License-Identifier: MIT
// Names for addresses: the symbols of the label files, and later any labels
// the program makes up itself. Kept sorted by address so that the module's
// symbol callback is answered by binary search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dir80_host {

struct symbol {
    std::string name;
    uint16_t address;
};

// A symbol as a table holds it: its name lies in the table's text, valid
// until the table is next added to. Converts to a symbol of its own.
struct symbol_ref {
    std::string_view name;
    uint16_t address;

    operator symbol() const { return {std::string(name), address}; }
};

struct symbol_match {
    symbol_ref found;
    int32_t offset;  // the asked address minus the symbol's
};

class symbol_table {
    // Eight bytes a symbol, the names in one text: a table of tens of
    // thousands of names is read, copied and sorted without a string each.
    struct entry {
        uint32_t name_start;
        uint16_t address;
        uint16_t name_length;
    };

public:
    // The longest name the module can take back from its symbol callback.
    static constexpr size_t MAX_NAME_LENGTH = 198;

    // The symbols in order, as symbol_refs.
    class list {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = symbol_ref;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = symbol_ref;

            iterator(const symbol_table* table, const entry* at) : table_(table), at_(at) {}
            symbol_ref operator*() const { return table_->ref(*at_); }
            iterator& operator++() {
                ++at_;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++at_;
                return was;
            }
            bool operator==(const iterator& other) const { return at_ == other.at_; }
            bool operator!=(const iterator& other) const { return at_ != other.at_; }

        private:
            const symbol_table* table_;
            const entry* at_;
        };

        explicit list(const symbol_table& table) : table_(table) {}
        iterator begin() const { return {&table_, table_.entries_.data()}; }
        iterator end() const { return {&table_, table_.entries_.data() + table_.entries_.size()}; }
        size_t size() const { return table_.entries_.size(); }
        bool empty() const { return table_.entries_.empty(); }
        symbol_ref operator[](size_t i) const { return table_.ref(table_.entries_[i]); }
        // The symbols as values of their own, which outlive the table.
        std::vector<symbol> copied() const { return {begin(), end()}; }

    private:
        const symbol_table& table_;
    };

    // Adds a symbol; name must not be longer than MAX_NAME_LENGTH. Of several
    // symbols at one address, the first one added names it.
    void add(std::string_view name, uint16_t address);
    // Room for count more symbols whose names take name_bytes in all.
    void reserve(size_t count, size_t name_bytes = 0) {
        entries_.reserve(entries_.size() + count);
        names_.reserve(names_.size() + name_bytes);
    }

    // The symbol nearest at or below address, at most reach bytes below it.
    std::optional<symbol_match> lookup(uint16_t address, uint32_t reach) const;

    // Every symbol, ordered by address and, at one address, as added.
    list symbols() const;
    size_t size() const { return entries_.size(); }

private:
    // Sorts the symbols where they are out of order, and indexes their pages.
    void sort() const;
    void sort_entries() const;
    // Where the symbols of the page, or block, that holds address begin and
    // end in the sorted table.
    std::pair<uint32_t, uint32_t> span_around(uint16_t address) const;
    symbol_ref ref(const entry& e) const {
        return {std::string_view(names_).substr(e.name_start, e.name_length), e.address};
    }

    std::string names_;
    // Sorted on demand, so that adding many symbols costs one sort.
    mutable std::vector<entry> entries_;
    mutable bool sorted_ = true;
    // Whether page_first_ holds; indexed at the first lookup, so that the
    // symbols added before it cost nothing to index one by one.
    mutable bool indexed_ = false;
    // Once sorted: where the symbols of each 256-byte page begin, and where
    // the last ends, so that a lookup searches one page's symbols rather
    // than the whole table, whose halvings miss the cache one after another.
    mutable std::array<uint32_t, 257> page_first_{};
    // The same for each 16 addresses, in a table of a thousand or more
    // symbols; dropped when symbols are added after a lookup, the pages
    // serving alone then.
    mutable std::vector<uint32_t> block_first_;
};

}  // namespace dir80_host
