// SPDX-License-Identifier: MIT
#include "analysis/flow_control.h"

namespace dir80_host {

namespace {

constexpr uint8_t JR = 0x18;
constexpr uint8_t JP = 0xc3;
constexpr uint8_t RET = 0xc9;
constexpr uint8_t JP_HL = 0xe9;
constexpr uint8_t CALL = 0xcd;
constexpr uint8_t ED_PREFIX = 0xed;

bool is_index_prefix(uint8_t byte) { return byte == 0xdd || byte == 0xfd; }

// ED 45 (retn), 4D (reti) and the six undocumented mirrors 55 ... 7D, which
// the processor executes as retn.
bool is_interrupt_return(uint8_t second) { return (second & 0xc7) == 0x45; }

}  // namespace

bool ends_path(const uint8_t* bytes, size_t length) {
    size_t at = 0;
    if (length > 1 && is_index_prefix(bytes[0])) at = 1;
    const uint8_t opcode = bytes[at];
    if (opcode == JP || opcode == JR || opcode == RET || opcode == JP_HL) return true;
    return opcode == ED_PREFIX && at + 1 < length && is_interrupt_return(bytes[at + 1]);
}

uint8_t opcode_after_prefix(const uint8_t* bytes, size_t length) {
    return length > 1 && is_index_prefix(bytes[0]) ? bytes[1] : bytes[0];
}

std::optional<uint16_t> memory_operand(const uint8_t* bytes, size_t length) {
    const auto word_at = [&](size_t at) -> std::optional<uint16_t> {
        if (at + 2 > length) return std::nullopt;
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    };
    const uint8_t first = bytes[0];
    if (first == 0x22 || first == 0x2a || first == 0x32 || first == 0x3a) return word_at(1);
    if (length < 2) return std::nullopt;
    const uint8_t second = bytes[1];
    if (is_index_prefix(first) && (second == 0x22 || second == 0x2a)) return word_at(2);
    // ld (nn),rr and ld rr,(nn): ED 43, 4B, 53, 5B, 63, 6B, 73, 7B.
    if (first == ED_PREFIX && (second & 0xc7) == 0x43) return word_at(2);
    return std::nullopt;
}

bool is_unconditional_jump(const uint8_t* bytes, size_t length) {
    const uint8_t opcode = opcode_after_prefix(bytes, length);
    return opcode == JP || opcode == JR;
}

bool goes_straight_on(const uint8_t* bytes, size_t length) {
    if (ends_path(bytes, length)) return false;
    const uint8_t opcode = opcode_after_prefix(bytes, length);
    if (opcode == 0x76 || opcode == 0x10 || (opcode & 0xe7) == 0x20)
        return false;                                                      // halt, djnz, jr cc
    if ((opcode & 0xc7) == 0xc0 || (opcode & 0xc7) == 0xc2) return false;  // ret cc, jp cc
    return !is_call(opcode);
}

bool is_call(uint8_t opcode) {
    return opcode == CALL || (opcode & 0xc7) == 0xc4 || (opcode & 0xc7) == 0xc7;
}

}  // namespace dir80_host
