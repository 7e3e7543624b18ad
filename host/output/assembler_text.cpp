// SPDX-License-Identifier: MIT
#include "output/assembler_text.h"

#include <algorithm>
#include <iterator>

namespace dir80_host {

namespace {

bool is_index_prefix(uint8_t byte) { return byte == 0xdd || byte == 0xfd; }

// The opcodes outside the ld r,r' and alu r groups in which the index
// register takes the place of hl, (hl) or the pair hl.
constexpr uint8_t INDEXED_OPCODES[] = {
    0x09, 0x19, 0x29, 0x39,  // add ix,rr
    0x21, 0x22, 0x2a,        // ld ix,nn; ld (nn),ix; ld ix,(nn)
    0x23, 0x2b,              // inc ix; dec ix
    0x34, 0x35, 0x36,        // inc, dec and ld of (ix+d)
    0xe1, 0xe3, 0xe5,        // pop ix; ex (sp),ix; push ix
    0xe9, 0xf9,              // jp (ix); ld sp,ix
};

// Whether a DD or FD prefix changes the instruction that follows it into
// an index form. Where it does not, the module shows the plain instruction
// and its source would lose the prefix (h and l stay "h" and "l", as the
// module never names the index halves).
bool prefix_is_used(uint8_t opcode) {
    if (std::find(std::begin(INDEXED_OPCODES), std::end(INDEXED_OPCODES), opcode) !=
        std::end(INDEXED_OPCODES)) {
        return true;
    }
    const bool memory_source = (opcode & 0x07) == 6;
    const bool memory_destination = ((opcode >> 3) & 0x07) == 6;
    if (opcode >= 0x40 && opcode <= 0x7f && opcode != 0x76) {
        return memory_source || memory_destination;
    }
    return opcode >= 0x80 && opcode <= 0xbf && memory_source;
}

// DD CB d op: only the documented memory forms; the others (the shift that
// prints "???", and the forms that also copy the result to a register,
// which the module shows as the plain register form) have no text.
bool indexed_bit_form_has_text(uint8_t final_byte) {
    return (final_byte & 0x07) == 6 && (final_byte & 0xf8) != 0x30;
}

// ED forms whose text gives other bytes: the long forms of ld (nn),hl and
// ld hl,(nn), which assemble as 22 and 2A, and the port forms through
// (hl), which neither assembler takes.
bool extended_form_has_text(uint8_t second) {
    return second != 0x63 && second != 0x6b && second != 0x70 && second != 0x71;
}

bool is_relative_jump(uint8_t opcode) {
    return opcode == 0x10 || opcode == 0x18 || opcode == 0x20 || opcode == 0x28 || opcode == 0x30 ||
           opcode == 0x38;
}

// Restarts that take tags, and some of them parameters, with the option.
bool is_parameter_restart(uint8_t opcode) {
    return opcode == 0xcf || opcode == 0xd7 || opcode == 0xef;
}

bool bytes_have_text(const uint8_t* bytes, size_t length, uint16_t address,
                     bool restart_parameters) {
    // Past 0xffff the source goes on at 0x10000, not at 0x0000.
    if (address + length > 0x10000) return false;
    const uint8_t first = bytes[0];
    if (is_index_prefix(first)) {
        if (length < 2) return false;
        const uint8_t opcode = bytes[1];
        if (opcode == 0xcb) return length == 4 && indexed_bit_form_has_text(bytes[3]);
        return prefix_is_used(opcode);
    }
    if (first == 0xcb) return length == 2 && (bytes[1] & 0xf8) != 0x30;
    if (first == 0xed) return length >= 2 && extended_form_has_text(bytes[1]);
    if (restart_parameters && is_parameter_restart(first)) return false;
    if (is_relative_jump(first) && length == 2) {
        // A target reached by wrapping past 0xffff or below 0x0000 is out
        // of reach for the assemblers' arithmetic.
        const int32_t target = address + 2 + static_cast<int8_t>(bytes[1]);
        return target >= 0 && target <= 0xffff;
    }
    return true;
}

// "0x8000{buffer}" at the end of ld rr,nn becomes "buffer".
std::string note_as_operand(std::string text) {
    if (text.empty() || text.back() != '}') return text;
    const size_t brace = text.find('{');
    const size_t number_width = 6;  // "0x" and four digits
    if (brace == std::string::npos || brace < number_width ||
        text.compare(brace - number_width, 2, "0x") != 0) {
        return text;
    }
    const std::string name = text.substr(brace + 1, text.size() - brace - 2);
    return text.substr(0, brace - number_width) + name;
}

std::string with_displacement(std::string text) {
    for (const char* bare : {"(ix)", "(iy)"}) {
        const size_t at = text.find(bare);
        if (at != std::string::npos) text.replace(at + 3, 1, "+0x00)");
    }
    return text;
}

}  // namespace

std::optional<std::string> assembler_text(std::string_view text, const uint8_t* bytes,
                                          size_t length, uint16_t address,
                                          bool restart_parameters) {
    // A restart the module rendered without tags or parameters, as it does
    // where an in-line rule measures them, is plain source all the same.
    if (restart_parameters && length == 1 && is_parameter_restart(bytes[0]) &&
        text.find_first_of("{.") == std::string_view::npos) {
        restart_parameters = false;
    }
    if (length == 0 || !bytes_have_text(bytes, length, address, restart_parameters)) {
        return std::nullopt;
    }
    const bool prefixed = is_index_prefix(bytes[0]);
    const uint8_t opcode = bytes[prefixed ? 1 : 0];
    std::string result(text);
    if ((opcode & 0xcf) == 0x01) result = note_as_operand(std::move(result));
    if (prefixed && opcode != 0xe9) result = with_displacement(std::move(result));
    return result;
}

}  // namespace dir80_host
