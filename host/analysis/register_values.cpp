// SPDX-License-Identifier: MIT
#include "analysis/register_values.h"

#include <algorithm>

#include "analysis/flow_control.h"

namespace dir80_host {

namespace {

// How far one question may look back before it gives up.
constexpr size_t LOOK_BACK_BUDGET = 4096;

// What an instruction leaves in a register, as far as it can be told.
struct effect {
    enum kind : uint8_t { keeps, sets, copies, changes } what = keeps;
    uint8_t value = 0;  // sets
    uint8_t from = 0;   // copies: the source register's encoding
};

constexpr effect KEEPS{};
constexpr effect CHANGES{effect::changes};

effect sets(uint8_t value) { return {effect::sets, value, 0}; }

bool in(uint8_t reg, std::initializer_list<uint8_t> regs) {
    return std::find(regs.begin(), regs.end(), reg) != regs.end();
}

constexpr uint8_t B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7;

// ld rr,nn: the low byte goes to the second register of the pair.
effect pair_load(uint8_t reg, uint8_t high_reg, const uint8_t* bytes) {
    if (reg == high_reg) return sets(bytes[2]);
    if (reg == high_reg + 1) return sets(bytes[1]);
    return KEEPS;
}

effect unprefixed(uint8_t op, const uint8_t* bytes, uint8_t reg) {
    if (op >= 0x40 && op <= 0x7f && op != 0x76) {
        const uint8_t target = (op >> 3) & 7, source = op & 7;
        if (target != reg) return KEEPS;
        return source == 6 ? CHANGES : effect{effect::copies, 0, source};
    }
    if ((op & 0xc7) == 0x06) return ((op >> 3) & 7) == reg ? sets(bytes[1]) : KEEPS;  // ld r,n
    if ((op & 0xc6) == 0x04) return ((op >> 3) & 7) == reg ? CHANGES : KEEPS;       // inc, dec
    if (op >= 0x80 && op <= 0xb7) {  // the arithmetic and logic group; cp leaves a alone
        if (reg != A) return KEEPS;
        return op == 0xaf || op == 0x97 ? sets(0) : CHANGES;  // xor a, sub a
    }
    if (op == 0xcd || (op & 0xc7) == 0xc4 || (op & 0xc7) == 0xc7) return CHANGES;  // the routine
    switch (op) {
        case 0x01:
            return pair_load(reg, B, bytes);
        case 0x11:
            return pair_load(reg, D, bytes);
        case 0x21:
            return pair_load(reg, H, bytes);
        case 0x03: case 0x0b: case 0xc1:  // inc, dec, pop bc
            return in(reg, {B, C}) ? CHANGES : KEEPS;
        case 0x13: case 0x1b: case 0xd1:
            return in(reg, {D, E}) ? CHANGES : KEEPS;
        case 0x23: case 0x2b: case 0xe1: case 0x2a: case 0xe3:  // and ld hl,(nn), ex (sp),hl
        case 0x09: case 0x19: case 0x29: case 0x39:             // add hl,rr
            return in(reg, {H, L}) ? CHANGES : KEEPS;
        case 0x07: case 0x0f: case 0x17: case 0x1f: case 0x27: case 0x2f:  // rotates, daa, cpl
        case 0x0a: case 0x1a: case 0x3a: case 0x08: case 0xf1: case 0xdb:  // loads, ex af, in
        case 0xc6: case 0xce: case 0xd6: case 0xde: case 0xe6: case 0xee: case 0xf6:
            return reg == A ? CHANGES : KEEPS;
        case 0x10:  // djnz
            return reg == B ? CHANGES : KEEPS;
        case 0xeb:
            return in(reg, {D, E, H, L}) ? CHANGES : KEEPS;
        case 0xd9:
            return reg == A ? KEEPS : CHANGES;
        default:
            return KEEPS;
    }
}

effect extended(uint8_t op, uint8_t reg) {
    if ((op & 0xc7) == 0x40) return ((op >> 3) & 7) == reg ? CHANGES : KEEPS;  // in r,(c)
    if (op >= 0xa0 && op <= 0xbb) return reg == A ? KEEPS : CHANGES;           // block group
    switch (op) {
        case 0x4b:
            return in(reg, {B, C}) ? CHANGES : KEEPS;
        case 0x5b:
            return in(reg, {D, E}) ? CHANGES : KEEPS;
        case 0x6b: case 0x42: case 0x4a: case 0x52: case 0x5a: case 0x62: case 0x6a:
        case 0x72: case 0x7a:
            return in(reg, {H, L}) ? CHANGES : KEEPS;
        case 0x44: case 0x4c: case 0x54: case 0x5c: case 0x64: case 0x6c: case 0x74: case 0x7c:
        case 0x57: case 0x5f: case 0x67: case 0x6f:  // neg, ld a,i, ld a,r, rrd, rld
            return reg == A ? CHANGES : KEEPS;
        default:
            return KEEPS;
    }
}

effect effect_on(const uint8_t* bytes, uint32_t length, uint8_t reg) {
    const uint8_t op = bytes[0];
    if (op == 0xcb && length > 1) {
        const uint8_t cb = bytes[1];
        return (cb & 0xc0) != 0x40 && (cb & 7) == reg ? CHANGES : KEEPS;
    }
    if (op == 0xed && length > 1) return extended(bytes[1], reg);
    if ((op == 0xdd || op == 0xfd) && length > 1) {
        // The index forms read (ix+d), ixh and ixl where the plain ones read
        // (hl), h and l, and ld ix,nn loads no h or l: what they leave can
        // no longer be told, but what they leave alone is as plain.
        if (bytes[1] == 0xcb) {
            const uint8_t cb = length > 3 ? bytes[3] : 0;
            return (cb & 0xc0) != 0x40 && (cb & 7) == reg ? CHANGES : KEEPS;
        }
        const effect plain = unprefixed(bytes[1], bytes + 1, reg);
        return plain.what == effect::keeps && !in(reg, {H, L}) ? KEEPS : CHANGES;
    }
    return unprefixed(op, bytes, reg);
}

}  // namespace

// top: no way in has said anything yet (a loop back to where the question
// started); known: every way gives value; unknown: the ways differ or one
// gives nothing to go by.
struct register_values::value {
    enum kind : uint8_t { top, known, unknown } what = top;
    uint8_t byte = 0;

    static value of(uint8_t v) { return {known, v}; }
    static value none() { return {unknown, 0}; }

    value meet(value other) const {
        if (what == top) return other;
        if (other.what == top) return *this;
        if (what == known && other.what == known && byte == other.byte) return *this;
        return none();
    }
};

register_values::register_values(const code_map& map, const memory_image& image)
    : map_(map), image_(image), falls_from_(memory_image::SIZE, -1),
      open_entry_(memory_image::SIZE, false) {
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] != byte_role::instruction_start) continue;
        const uint32_t length = map.lengths[address];
        const uint32_t next = address + length;
        if (next >= memory_image::SIZE || map.roles[next] != byte_role::instruction_start) continue;
        uint8_t bytes[4] = {};
        for (uint32_t i = 0; i < length && i < sizeof bytes; ++i) {
            bytes[i] = image.byte(address + i);
        }
        if (!ends_path(bytes, std::min<uint32_t>(length, sizeof bytes))) {
            falls_from_[next] = static_cast<int32_t>(address);
        }
    }
    for (const code_reference& reference : map.code_references) {
        jumps_to_[reference.target].push_back(reference);
    }
    for (const cross_reference& reference : map.cross_references) {
        if (reference.kind == reference_kind::listed || reference.kind == reference_kind::pushed ||
            reference.kind == reference_kind::indirect) {
            open_entry_[reference.target] = true;
        }
    }
}

std::optional<uint8_t> register_values::before(uint16_t address, reg8 reg) const {
    std::vector<uint32_t> path;
    size_t budget = LOOK_BACK_BUDGET;
    const value v = before(address, reg, path, budget);
    if (v.what != value::known) return std::nullopt;
    return v.byte;
}

register_values::value register_values::before(uint16_t address, reg8 reg,
                                               std::vector<uint32_t>& path,
                                               size_t& budget) const {
    const uint32_t key = static_cast<uint32_t>(address) << 3 | static_cast<uint8_t>(reg);
    if (std::find(path.begin(), path.end(), key) != path.end()) return {};
    if (budget == 0 || open_entry_[address]) return value::none();
    --budget;
    path.push_back(key);
    value v;
    bool way_in = false;
    if (falls_from_[address] >= 0) {
        v = v.meet(after(static_cast<uint16_t>(falls_from_[address]), reg, false, path, budget));
        way_in = true;
    }
    const auto jumps = jumps_to_.find(address);
    if (jumps != jumps_to_.end()) {
        for (const code_reference& reference : jumps->second) {
            v = v.meet(after(reference.from, reg, true, path, budget));
            way_in = true;
        }
    }
    path.pop_back();
    return way_in ? v : value::none();
}

register_values::value register_values::after(uint16_t address, reg8 reg, bool jumped,
                                              std::vector<uint32_t>& path,
                                              size_t& budget) const {
    if (map_.roles[address] != byte_role::instruction_start) return value::none();
    uint8_t bytes[4] = {};
    const uint32_t length = std::min<uint32_t>(map_.lengths[address], sizeof bytes);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = image_.byte(static_cast<uint16_t>(address + i));
    // A routine starts with what its caller had; the caller goes on with
    // what the routine left.
    if (jumped && is_call(opcode_after_prefix(bytes, length))) {
        return before(address, reg, path, budget);
    }
    const effect e = effect_on(bytes, length, static_cast<uint8_t>(reg));
    switch (e.what) {
        case effect::keeps:
            return before(address, reg, path, budget);
        case effect::sets:
            return value::of(e.value);
        case effect::copies:
            return before(address, static_cast<reg8>(e.from), path, budget);
        case effect::changes:
            break;
    }
    return value::none();
}

}  // namespace dir80_host
