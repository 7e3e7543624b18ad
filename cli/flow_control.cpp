#include "flow_control.h"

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

bool is_call(uint8_t opcode) {
    return opcode == CALL || (opcode & 0xc7) == 0xc4 || (opcode & 0xc7) == 0xc7;
}

}  // namespace dir80_host
