// SPDX-License-Identifier: MIT
#include "analysis/cpu_reading.h"

#include <algorithm>
#include <cstdio>

#include "common/address_wrap.h"

namespace dir80_host {

namespace {

using dir80_common::wrap16;

constexpr uint8_t CB_PREFIX = 0xcb;
constexpr uint8_t ED_PREFIX = 0xed;

bool is_index_prefix(uint8_t byte) { return byte == 0xdd || byte == 0xfd; }

// Register fields 0-7; 6 is the memory operand.
constexpr const char* REGISTERS[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr uint8_t H_FIELD = 4;
constexpr uint8_t L_FIELD = 5;
constexpr uint8_t MEMORY_FIELD = 6;

constexpr const char* SHIFTS[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
constexpr uint8_t SLL_GROUP = 6;
constexpr const char* ALU[8] = {"add a,", "adc a,", "sub ", "sbc a,",
                                "and ",   "xor ",   "or ",  "cp "};

std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

// "(ix+0x05)", "(iy-0x80)": the module's form of an indexed operand.
std::string indexed_operand(uint8_t prefix, uint8_t displacement) {
    const auto offset = static_cast<int8_t>(displacement);
    const int magnitude = offset < 0 ? -offset : offset;
    return std::string(prefix == 0xdd ? "(ix" : "(iy") + (offset < 0 ? "-" : "+") +
           hex_byte(static_cast<uint8_t>(magnitude)) + ")";
}

// A register field where the prefix turns h and l into the index halves.
std::string half_register(uint8_t prefix, uint8_t field) {
    const std::string index = prefix == 0xdd ? "ix" : "iy";
    if (field == H_FIELD) return index + "h";
    if (field == L_FIELD) return index + "l";
    return REGISTERS[field];
}

bool names_a_half(uint8_t field) { return field == H_FIELD || field == L_FIELD; }

// ED 70 and 71, and the mirrors of neg, retn and im that the module lists as
// data (reti at 4D and the documented forms are left out).
std::string extended_text(uint8_t second) {
    if (second == 0x70) return "in f,(c)";
    if (second == 0x71) return "out (c),0";
    switch (second & 0xc7) {
        case 0x44:
            return second == 0x44 ? "" : "neg";
        case 0x45:
            return second == 0x45 || second == 0x4d ? "" : "retn";
        case 0x46: {
            // Bits 3 and 4 choose the mode: 0 and 1 give im 0, 2 im 1, 3 im 2.
            static const char* const MODES[4] = {"im 0", "im 0", "im 1", "im 2"};
            const bool documented = second == 0x46 || second == 0x56 || second == 0x5e;
            return documented ? "" : MODES[(second >> 3) & 3];
        }
        default:
            return "";
    }
}

// DD CB d op and FD CB d op: every form works on (ix+d); those with a
// register field other than 6 also copy the result into that register, and
// bit tests ignore the field.
std::string indexed_bit_text(uint8_t prefix, uint8_t displacement, uint8_t op) {
    const uint8_t field = op & 7;
    const uint8_t group = (op >> 3) & 7;
    const std::string operand = indexed_operand(prefix, displacement);
    const std::string copy = field == MEMORY_FIELD ? "" : std::string(",") + REGISTERS[field];
    switch (op >> 6) {
        case 0:
            if (field == MEMORY_FIELD && group != SLL_GROUP) return "";
            return std::string(SHIFTS[group]) + " " + operand + copy;
        case 1:
            return field == MEMORY_FIELD ? "" : "bit " + std::to_string(group) + "," + operand;
        default:
            if (field == MEMORY_FIELD) return "";
            return std::string(op >> 6 == 2 ? "res " : "set ") + std::to_string(group) + "," +
                   operand + copy;
    }
}

// An unprefixed opcode after DD or FD where h and l mean the index halves:
// the module shows the plain register.
std::string index_half_text(uint8_t prefix, const uint8_t* bytes, size_t length) {
    const uint8_t op = bytes[1];
    const uint8_t destination = (op >> 3) & 7;
    const uint8_t source = op & 7;
    if (op >= 0x40 && op <= 0x7f && op != 0x76) {
        if (destination == MEMORY_FIELD || source == MEMORY_FIELD) return "";
        if (!names_a_half(destination) && !names_a_half(source)) return "";
        return "ld " + half_register(prefix, destination) + "," + half_register(prefix, source);
    }
    if (op >= 0x80 && op <= 0xbf) {
        return names_a_half(source) ? ALU[destination] + half_register(prefix, source) : "";
    }
    if (op < 0x40 && names_a_half(destination)) {
        switch (source) {
            case 4:
                return "inc " + half_register(prefix, destination);
            case 5:
                return "dec " + half_register(prefix, destination);
            case 6:
                if (length < 3) return "";
                return "ld " + half_register(prefix, destination) + "," + hex_byte(bytes[2]);
            default:
                return "";
        }
    }
    return "";
}

}  // namespace

bool prefix_ignored(const uint8_t* bytes, size_t available) {
    if (available < 2 || !is_index_prefix(bytes[0])) return false;
    return is_index_prefix(bytes[1]) || bytes[1] == ED_PREFIX;
}

std::string cpu_text(const uint8_t* bytes, size_t length) {
    if (length < 2) return "";
    const uint8_t first = bytes[0];
    if (first == CB_PREFIX) {
        const uint8_t op = bytes[1];
        if ((op & 0xf8) != 0x30) return "";
        return std::string("sll ") + REGISTERS[op & 7];
    }
    if (first == ED_PREFIX) return extended_text(bytes[1]);
    if (!is_index_prefix(first)) return "";
    if (bytes[1] == CB_PREFIX) {
        return length == 4 ? indexed_bit_text(first, bytes[2], bytes[3]) : "";
    }
    return index_half_text(first, bytes, length);
}

std::optional<uint16_t> prefixed_branch_target(const uint8_t* bytes, size_t length,
                                               uint16_t address) {
    if (length < 2 || !is_index_prefix(bytes[0])) return std::nullopt;
    const uint8_t op = bytes[1];
    const bool absolute = op == 0xc3 || op == 0xcd || (op & 0xc7) == 0xc2 || (op & 0xc7) == 0xc4;
    if (absolute) {
        if (length < 4) return std::nullopt;
        return static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    }
    const bool relative = op == 0x10 || op == 0x18 || op == 0x20 || op == 0x28 || op == 0x30 ||
                          op == 0x38;
    if (relative) {
        if (length < 3) return std::nullopt;
        return wrap16(static_cast<uint32_t>(address + 3 + static_cast<int8_t>(bytes[2])));
    }
    if ((op & 0xc7) == 0xc7) return static_cast<uint16_t>(op & 0x38);
    return std::nullopt;
}

bool prefix_ignored_at(const memory_image& image, uint16_t address) {
    const uint16_t next = wrap16(address + 1u);
    if (!image.loaded(address) || !image.loaded(next)) return false;
    const uint8_t bytes[2] = {image.byte(address), image.byte(next)};
    return prefix_ignored(bytes, sizeof bytes);
}

namespace {

// The first four bytes at most of an instruction, which all readings need.
struct first_bytes {
    uint8_t bytes[4] = {};
    size_t count;
    first_bytes(const memory_image& image, uint16_t address, uint32_t length)
        : count(std::min<size_t>(length, sizeof bytes)) {
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = image.byte(wrap16(address + static_cast<uint32_t>(i)));
        }
    }
};

}  // namespace

std::string cpu_text_at(const memory_image& image, uint16_t address, uint32_t length) {
    const first_bytes first(image, address, length);
    return cpu_text(first.bytes, first.count);
}

std::optional<uint16_t> prefixed_branch_target_at(const memory_image& image, uint16_t address,
                                                  uint32_t length) {
    const first_bytes first(image, address, length);
    return prefixed_branch_target(first.bytes, first.count, address);
}

}  // namespace dir80_host
