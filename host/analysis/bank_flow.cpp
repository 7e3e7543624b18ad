// SPDX-License-Identifier: MIT
#include "analysis/bank_flow.h"

namespace dir80_host {

namespace {

constexpr int B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, MEMORY = 6, A = 7;

// The high register of the pair an opcode's bits 4-5 name (bc de hl; sp
// is none).
int pair_high(uint8_t opcode) {
    const int pair = (opcode >> 4) & 3;
    return pair == 3 ? -1 : pair * 2;
}

int word(const uint8_t* bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

}  // namespace

void bank_flow::reset(const bank_state& state) {
    state_ = state;
    forget_all();
}

void bank_flow::forget_all() {
    regs_.fill(UNKNOWN);
    ix_ = iy_ = UNKNOWN;
}

void bank_flow::map(size_t slot, bank_id bank) {
    if (slot < MAX_SLOTS) state_[slot] = bank;
}

std::optional<uint8_t> bank_flow::value(reg8 reg) const {
    const int v = get(static_cast<int>(reg));
    if (v == UNKNOWN) return std::nullopt;
    return static_cast<uint8_t>(v);
}

std::optional<uint16_t> bank_flow::pair(dispatch_table which) const {
    int v = UNKNOWN;
    switch (which) {
        case dispatch_table::bc: v = get_pair(B); break;
        case dispatch_table::de: v = get_pair(D); break;
        case dispatch_table::hl: v = get_pair(H); break;
        case dispatch_table::ix: v = ix_; break;
        case dispatch_table::iy: v = iy_; break;
        default: break;
    }
    if (v == UNKNOWN) return std::nullopt;
    return static_cast<uint16_t>(v);
}

void bank_flow::set_pair(int high, int value) {
    set(high, value == UNKNOWN ? UNKNOWN : (value >> 8) & 0xff);
    set(high + 1, value == UNKNOWN ? UNKNOWN : value & 0xff);
}

int bank_flow::get_pair(int high) const {
    if (get(high) == UNKNOWN || get(high + 1) == UNKNOWN) return UNKNOWN;
    return get(high) << 8 | get(high + 1);
}

// A store to one of the mapper's registers maps the bank it writes; an
// unknown value leaves the slot unknown.
void bank_flow::store(int address, int value) {
    if (address == UNKNOWN) return;
    const int slot = switching_.slot_switched_by_store(static_cast<uint16_t>(address));
    if (slot < 0) return;
    std::optional<bank_id> bank;
    if (value != UNKNOWN) bank = switching_.bank_of_value(static_cast<uint8_t>(value));
    map(static_cast<size_t>(slot), bank.value_or(NO_BANK));
}

void bank_flow::out(int port, int value) {
    if (port == UNKNOWN) return;
    const int slot = switching_.slot_switched_by_port(static_cast<uint16_t>(port));
    if (slot < 0) return;
    std::optional<bank_id> bank;
    if (value != UNKNOWN) bank = switching_.bank_of_value(static_cast<uint8_t>(value));
    map(static_cast<size_t>(slot), bank.value_or(NO_BANK));
}

// add adc sub sbc and xor or cp, by bits 3-5, with a known or unknown operand.
void bank_flow::arithmetic(int operation, int operand) {
    const int a = get(A);
    if (operation == 7) return;  // cp
    if (a == UNKNOWN || operand == UNKNOWN || operation == 1 || operation == 3) return set(A, UNKNOWN);
    switch (operation) {
        case 0: return set(A, (a + operand) & 0xff);
        case 2: return set(A, (a - operand) & 0xff);
        case 4: return set(A, a & operand);
        case 5: return set(A, a ^ operand);
        default: return set(A, a | operand);
    }
}

void bank_flow::step(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    switch (bytes[0]) {
        case 0xed: return extended(bytes, length);
        case 0xdd: return indexed(ix_, bytes, length);
        case 0xfd: return indexed(iy_, bytes, length);
        default: return unprefixed(bytes, length);
    }
}

void bank_flow::unprefixed(const uint8_t* bytes, size_t length) {
    const uint8_t op = bytes[0];
    const int dest = (op >> 3) & 7;
    const int source = op & 7;
    if (op >= 0x40 && op < 0x80 && op != 0x76) {  // ld r,r'
        if (dest == MEMORY) return store(get_pair(H), get(source));
        return set(dest, source == MEMORY ? UNKNOWN : get(source));
    }
    if (op >= 0x80 && op < 0xc0) {
        // xor a, sub a: zero, whatever a held.
        if (op == 0xaf || op == 0x97) return set(A, 0);
        return arithmetic(dest, source == MEMORY ? UNKNOWN : get(source));
    }
    if (op < 0x40) {
        switch (op & 7) {
            case 6:  // ld r,n
                if (length < 2) return;
                if (dest == MEMORY) return store(get_pair(H), bytes[1]);
                return set(dest, bytes[1]);
            case 4:  // inc r
            case 5:  // dec r
                if (dest == MEMORY) return;
                if (get(dest) != UNKNOWN) set(dest, (get(dest) + ((op & 7) == 4 ? 1 : -1)) & 0xff);
                return;
            default:
                break;
        }
        switch (op) {
            case 0x01: case 0x11: case 0x21:
                if (length >= 3) set_pair(pair_high(op), word(bytes, 1));
                return;
            case 0x02: return store(get_pair(B), get(A));
            case 0x12: return store(get_pair(D), get(A));
            case 0x32:
                if (length >= 3) store(word(bytes, 1), get(A));
                return;
            case 0x22:
                if (length >= 3) {
                    store(word(bytes, 1), get(L));
                    store((word(bytes, 1) + 1) & 0xffff, get(H));
                }
                return;
            case 0x03: case 0x13: case 0x23:
            case 0x0b: case 0x1b: case 0x2b: {
                const int high = pair_high(op);
                const int value = get_pair(high);
                if (value != UNKNOWN) set_pair(high, (value + ((op & 8) ? -1 : 1)) & 0xffff);
                return;
            }
            case 0x09: case 0x19: case 0x29: case 0x39:
            case 0x2a:
                return set_pair(H, UNKNOWN);
            case 0x0a: case 0x1a: case 0x3a:
            case 0x07: case 0x0f: case 0x17: case 0x1f: case 0x27: case 0x2f:
            case 0x08:
                return set(A, UNKNOWN);
            case 0x10:
                return set(B, UNKNOWN);
            default:
                return;
        }
    }
    switch (op) {
        case 0xc1: case 0xd1: case 0xe1:
            return set_pair(pair_high(op), UNKNOWN);
        case 0xf1: case 0xdb:
            return set(A, UNKNOWN);
        case 0xd9:
            for (const int reg : {B, C, D, E, H, L}) set(reg, UNKNOWN);
            return;
        case 0xeb: {
            const int de = get_pair(D);
            set_pair(D, get_pair(H));
            return set_pair(H, de);
        }
        case 0xe3:
            return set_pair(H, UNKNOWN);
        case 0xd3:
            if (length >= 2 && get(A) != UNKNOWN) out(get(A) << 8 | bytes[1], get(A));
            return;
        case 0xcb:
            // Rotations, shifts, res and set change their register; bit does not.
            if (length >= 2 && (bytes[1] < 0x40 || bytes[1] >= 0x80) && (bytes[1] & 7) != MEMORY) {
                set(bytes[1] & 7, UNKNOWN);
            }
            return;
        default:
            break;
    }
    if ((op & 0xc7) == 0xc6 && length >= 2) arithmetic((op >> 3) & 7, bytes[1]);
}

void bank_flow::extended(const uint8_t* bytes, size_t length) {
    if (length < 2) return;
    const uint8_t op = bytes[1];
    if (op >= 0x40 && op < 0x80 && (op & 7) == 1) {  // out (c),r; out (c),0
        const int reg = (op >> 3) & 7;
        return out(get_pair(B), reg == MEMORY ? 0 : get(reg));
    }
    switch (op) {
        case 0x43: case 0x53: case 0x63: case 0x73:  // ld (nn),rr
            if (length >= 4 && op != 0x73) {
                const int high = pair_high(op);
                store(word(bytes, 2), get(high + 1));
                store((word(bytes, 2) + 1) & 0xffff, get(high));
            }
            return;
        case 0x46: case 0x56: case 0x5e: case 0x47: case 0x4f: case 0x66: case 0x6e: case 0x76:
        case 0x7e:
            return;  // im, ld i,a, ld r,a
        default:
            break;
    }
    // in r,(c), the block instructions, neg, rld and the rest: what they
    // change is not followed.
    regs_.fill(UNKNOWN);
}

void bank_flow::indexed(int& index, const uint8_t* bytes, size_t length) {
    if (length < 2) return;
    const uint8_t op = bytes[1];
    const auto at = [&](size_t displacement) {
        if (index == UNKNOWN || length <= displacement) return UNKNOWN;
        return (index + static_cast<int8_t>(bytes[displacement])) & 0xffff;
    };
    switch (op) {
        case 0x21:
            if (length >= 4) index = word(bytes, 2);
            return;
        case 0x23: case 0x2b:
            if (index != UNKNOWN) index = (index + (op == 0x23 ? 1 : -1)) & 0xffff;
            return;
        case 0x36:  // ld (ix+d),n
            if (length >= 4) store(at(2), bytes[3]);
            return;
        case 0xe5:
            return;
        default:
            break;
    }
    if (op >= 0x70 && op < 0x78 && op != 0x76) return store(at(2), get(op & 7));
    if (op >= 0x40 && op < 0x80 && (op & 7) == MEMORY && op != 0x76) return set((op >> 3) & 7, UNKNOWN);
    if (op >= 0x80 && op < 0xc0 && (op & 7) == MEMORY) return arithmetic((op >> 3) & 7, UNKNOWN);
    if (op == 0xcb && length >= 4 && (bytes[3] < 0x40 || bytes[3] >= 0x80) && (bytes[3] & 7) != MEMORY) {
        // The undocumented forms copy their result into a register too.
        set(bytes[3] & 7, UNKNOWN);
        return;
    }
    if (op == 0xcb) return;
    // Any other indexed form may change the index register's halves or a.
    index = UNKNOWN;
    if (op >= 0x40 && op < 0xc0) set(op < 0x80 ? (op >> 3) & 7 : A, UNKNOWN);
}

}  // namespace dir80_host
