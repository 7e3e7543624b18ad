// SPDX-License-Identifier: MIT
// What an 8-bit register holds when an instruction starts, where every way
// the traced code reaches it says so: a register loaded with a constant
// (ld c,9; ld bc,0x0009; ld a,9 then ld c,a; xor a) and not changed on the
// way. Ways in are the instruction before (unless it ends a path), the jumps
// and calls that go there; code that anything else reaches (a table, a
// pushed address, an entry point) may come with any value.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/code_map.h"
#include "image/memory_image.h"

namespace dir80_host {

// The registers by their encoding in the opcodes: b c d e h l, then a.
enum class reg8 : uint8_t { b = 0, c = 1, d = 2, e = 3, h = 4, l = 5, a = 7 };

class register_values {
public:
    register_values(const code_map& map, const memory_image& image);

    // The value reg holds whenever the instruction at address starts, if
    // every way there gives the same one.
    std::optional<uint8_t> before(uint16_t address, reg8 reg) const;

private:
    struct value;
    value before(uint16_t address, reg8 reg, std::vector<uint32_t>& path, size_t& budget) const;
    value after(uint16_t address, reg8 reg, bool jumped, std::vector<uint32_t>& path,
                size_t& budget) const;

    const code_map& map_;
    const memory_image& image_;
    std::vector<int32_t> falls_from_;  // per address: the instruction that falls into it, or -1
    std::unordered_map<uint16_t, std::vector<code_reference>> jumps_to_;
    std::vector<bool> open_entry_;  // per address: reached by something other than code
};

}  // namespace dir80_host
