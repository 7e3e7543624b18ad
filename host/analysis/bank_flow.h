// SPDX-License-Identifier: MIT
// Which bank each slot holds along one path of a banked program: a
// constant the path writes to the mapper (ld a,3; ld (0x7000),a), or to the
// 128K's paging port (ld bc,0x7ffd; out (c),a), so that a jump or call into
// a switched slot goes on in the bank the path put there. The constants
// the registers hold are followed through loads, copies, increments and
// the arithmetic of immediate operands; a register anything else writes
// holds no known value. Calls keep what the path knows, as most routines
// keep the mapping they found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "analysis/analysis_request.h"
#include "analysis/register_values.h"
#include "image/banked_image.h"

namespace dir80_host {

class bank_flow {
public:
    explicit bank_flow(const bank_switching& switching) : switching_(switching) {}

    // A new path: the slots hold state, the registers nothing known.
    void reset(const bank_state& state);
    // The next instruction of the path, its bytes as the tracer measured
    // them (at most four are needed).
    void step(const uint8_t* bytes, size_t length);

    const bank_state& state() const { return state_; }
    // Maps bank (or NO_BANK: unknown) into slot, as a routine that the path
    // calls does.
    void map(size_t slot, bank_id bank);

    std::optional<uint8_t> value(reg8 reg) const;
    // bc, de, hl, ix or iy.
    std::optional<uint16_t> pair(dispatch_table pair) const;

private:
    static constexpr int UNKNOWN = -1;
    void set(int reg, int value) { regs_[static_cast<size_t>(reg)] = value; }
    int get(int reg) const { return regs_[static_cast<size_t>(reg)]; }
    void set_pair(int high, int value);
    int get_pair(int high) const;
    void forget_all();
    void store(int address, int value);
    void out(int port, int value);
    void unprefixed(const uint8_t* bytes, size_t length);
    void extended(const uint8_t* bytes, size_t length);
    void indexed(int& index, const uint8_t* bytes, size_t length);
    void arithmetic(int operation, int operand);

    const bank_switching& switching_;
    bank_state state_ = UNKNOWN_BANKS;
    // b c d e h l, (hl) unused, a: by their encoding in the opcodes.
    std::array<int, 8> regs_ = {UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN};
    int ix_ = UNKNOWN;
    int iy_ = UNKNOWN;
};

}  // namespace dir80_host
