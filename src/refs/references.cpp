// SPDX-License-Identifier: MIT
// Code and data references. Decoded here apart from the handler table: they
// use no state byte and no option, so they answer for any address at any
// time.
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

namespace {

bool is_absolute_jump_or_call(uint8_t op) {
    return op == 0xc3 || op == 0xcd || (op & 0xc7) == 0xc2 || (op & 0xc7) == 0xc4;
}

bool is_relative_jump(uint8_t op) {
    return op == 0x10 || op == 0x18 || op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38;
}

// The word stored at the address held by the operand word at `at`.
int read_indirect_word(uint16_t at, uint16_t* value) {
    uint16_t nn;
    if (!read_word(at, &nn)) return 0;
    return read_word(nn, value);
}

}  // namespace

int z80dis::ref_code(uint16_t address, uint16_t* result) {
    uint8_t op;
    if (!read_byte(address, &op)) return 0;
    const uint16_t next = static_cast<uint16_t>(address + 1);
    if (is_absolute_jump_or_call(op)) return read_word(next, result);
    if (is_relative_jump(op)) {
        uint8_t e;
        if (!read_byte(next, &e)) return 0;
        *result = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(e));
        return 1;
    }
    if ((op & 0xc7) == 0xc7) {
        *result = op & 0x38;
        return 1;
    }
    return 0;
}

int z80dis::ref_data(uint16_t address, uint16_t* result) {
    uint8_t op;
    if (!read_byte(address, &op)) return 0;
    uint16_t next = static_cast<uint16_t>(address + 1);
    // Exactly one index prefix is skipped, whatever follows it.
    if (op == 0xdd || op == 0xfd) {
        if (!fetch_byte(next, &op)) return 0;
    }
    if ((op & 0xcf) == 0x01) return read_word(next, result);
    if (op == 0x2a) return read_indirect_word(next, result);
    if (op == 0xed) {
        uint8_t second;
        if (!fetch_byte(next, &second)) return 0;
        if ((second & 0xcf) == 0x4b) return read_indirect_word(next, result);
    }
    return 0;
}

}  // namespace dir80
