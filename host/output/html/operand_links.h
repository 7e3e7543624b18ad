// SPDX-License-Identifier: MIT
// Where a line names a place of the image. In the module's text of an
// instruction that is a name it was given for an address (alone, with "+0x"
// and an offset, inside parentheses, or as the braced note after a number),
// or a 16-bit number written as "0x" and four digits, or a restart's target;
// in a remark of the host's, such a number. Names are matched whole against the names in use,
// so a name may hold any character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dir80_host {

struct text_link {
    size_t begin;  // within the text
    size_t end;
    uint16_t address;  // the place named
    int32_t elsewhere = -1;  // a place of another view of a banked page: its index there
};

// The names in use and their addresses. It holds views: the names must
// outlive it. Most words of a line are no name, and its first character or
// its length tells so before any lookup.
class name_addresses {
public:
    name_addresses() = default;
    name_addresses(std::initializer_list<std::pair<std::string_view, uint16_t>> names);

    // Of several names alike, the first added counts.
    void add(std::string_view name, uint16_t address);
    std::optional<uint16_t> find(std::string_view word) const;
    bool may_start_with(char c) const { return starts_[static_cast<unsigned char>(c)]; }
    size_t shortest() const { return shortest_; }
    size_t longest() const { return longest_; }

private:
    std::unordered_map<std::string_view, uint16_t> addresses_;
    std::array<bool, 256> starts_{};
    size_t shortest_ = SIZE_MAX;
    size_t longest_ = 0;
};

// Replaces links with the places that the operands of text name, in order.
// text is one line of the module's, with or without its byte column. A
// number after "+" or "-" is an offset, not a place, and register and
// condition names are never taken for symbols.
void find_operand_links(std::string_view text, const name_addresses& names,
                        std::vector<text_link>& links);

// Replaces links with the 16-bit numbers in text, in order.
void find_number_links(std::string_view text, std::vector<text_link>& links);

}  // namespace dir80_host
