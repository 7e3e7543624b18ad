// SPDX-License-Identifier: MIT
// Names for addresses: the symbols of the label files, and later any labels
// the program makes up itself. Kept sorted by address so that the module's
// symbol callback is answered by binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dir80_host {

struct symbol {
    std::string name;
    uint16_t address;
};

struct symbol_match {
    const symbol* found;
    int32_t offset;  // the asked address minus the symbol's
};

class symbol_table {
public:
    // The longest name the module can take back from its symbol callback.
    static constexpr size_t MAX_NAME_LENGTH = 198;

    // Adds a symbol; name must not be longer than MAX_NAME_LENGTH. Of several
    // symbols at one address, the first one added names it.
    void add(std::string name, uint16_t address);
    // Room for count more symbols.
    void reserve(size_t count) { symbols_.reserve(symbols_.size() + count); }

    // The symbol nearest at or below address, at most reach bytes below it.
    std::optional<symbol_match> lookup(uint16_t address, uint32_t reach) const;

    // Every symbol, ordered by address and, at one address, as added.
    const std::vector<symbol>& symbols() const;
    size_t size() const { return symbols_.size(); }

private:
    void sort() const;

    // Sorted on demand, so that adding many symbols costs one sort.
    mutable std::vector<symbol> symbols_;
    mutable bool sorted_ = true;
};

}  // namespace dir80_host
