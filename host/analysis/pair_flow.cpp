// SPDX-License-Identifier: MIT
#include "analysis/pair_flow.h"

#include <utility>

namespace dir80_host {

namespace {

// A run that pushes more than this is no dispatch; the oldest entries go.
constexpr size_t MAX_STACK = 64;

// The register field of 8-bit operations: b c d e h l (hl) a.
constexpr int MEMORY_OPERAND = 6;

}  // namespace

void pair_flow::reset() {
    for (value& v : slots_) v = {};
    stack_.clear();
    have_last_load_ = false;
}

pair_flow::value pair_flow::register_value(int reg, int hl_slot) const {
    switch (reg) {
        case 0:
        case 1:
            return slots_[BC];
        case 2:
        case 3:
            return slots_[DE];
        case 4:
        case 5:
            return slots_[hl_slot];
        case MEMORY_OPERAND:
            // What memory holds where the pair points is computed from it.
            return derived(slots_[hl_slot]);
        default:
            return slots_[A];
    }
}

void pair_flow::write_register(int reg, int hl_slot, const value& source) {
    int target = A;
    if (reg == 0 || reg == 1) target = BC;
    if (reg == 2 || reg == 3) target = DE;
    if (reg == 4 || reg == 5) target = hl_slot;
    if (reg == MEMORY_OPERAND) return;
    // Half a pair written: it still depends on what it held, unless the
    // new byte brings an origin of its own.
    slots_[target] = source.known ? derived(source) : derived(slots_[target]);
}

void pair_flow::step_extended(const uint8_t* bytes, size_t length) {
    if (length < 2) return;
    const uint8_t op = bytes[1];
    const int pair = (op >> 4) & 3;
    if ((op & 0xc7) == 0x42) {  // sbc hl,rr and adc hl,rr
        const value other = pair == 3 ? value{} : slots_[pair];
        slots_[HL] = slots_[HL].known ? derived(slots_[HL]) : derived(other);
    } else if ((op & 0xcf) == 0x4b) {  // ld rr,(nn)
        if (pair != 3) slots_[pair] = overwritten();
    } else if ((op & 0xc7) == 0x40) {  // in r,(c)
        write_register((op >> 3) & 7, HL, {});
    } else if (op == 0x57 || op == 0x5f) {  // ld a,i and ld a,r
        slots_[A] = overwritten();
    } else if ((op & 0xe4) == 0xa0) {  // the block instructions
        for (const int s : {BC, DE, HL}) slots_[s] = derived(slots_[s]);
    }
}

void pair_flow::returned(uint16_t address, bool pop, std::vector<flow_guess>& out) {
    if (stack_.empty()) return;
    const value top = stack_.back();
    if (pop) stack_.pop_back();
    if (!top.known) return;
    out.push_back({top.exact ? flow_guess_kind::continuation : flow_guess_kind::table, top.origin,
                   top.exact ? top.pushed_at : address});
}

void pair_flow::step(uint16_t address, const uint8_t* bytes, size_t length,
                     std::vector<flow_guess>& out) {
    size_t at = 0;
    int hl_slot = HL;
    if (bytes[0] == 0xdd || bytes[0] == 0xfd) {
        hl_slot = bytes[0] == 0xdd ? IX : IY;
        at = 1;
    }
    if (length <= at) return;
    const uint8_t op = bytes[at];
    const int pair = (op >> 4) & 3;
    const int pair_slot = pair == 2 ? hl_slot : pair;  // meaningless for 3 (sp or af)

    if (op == 0xed) {
        step_extended(bytes + at, length - at);
        return;
    }
    if (op == 0xcb) {
        // Rotations, shifts, res and set of a register; bit only tests.
        if (at == 0 && length >= 2 && (bytes[1] & 0xc0) != 0x40) {
            write_register(bytes[1] & 7, HL, {});
        }
        return;
    }
    if ((op & 0xcf) == 0x01 && length >= at + 3) {  // ld rr,nn
        if (pair == 3) return;
        const auto loaded = static_cast<uint16_t>(bytes[at + 1] | bytes[at + 2] << 8);
        if (image_.loaded(loaded)) {
            slots_[pair_slot] = {true, true, loaded, 0, true};
            have_last_load_ = true;
            last_load_ = loaded;
        } else {
            slots_[pair_slot] = overwritten();
        }
        return;
    }
    if ((op & 0xc7) == 0x03) {  // inc rr, dec rr
        if (pair != 3) slots_[pair_slot] = derived(slots_[pair_slot]);
        return;
    }
    if ((op & 0xcf) == 0x09) {  // add hl,rr
        const value other = pair == 3 ? value{} : slots_[pair_slot];
        slots_[hl_slot] = slots_[hl_slot].known ? derived(slots_[hl_slot]) : derived(other);
        return;
    }
    if (op < 0x40) {
        const int reg = (op >> 3) & 7;
        switch (op & 0x07) {
            case 0x04:  // inc r
            case 0x05:  // dec r
            case 0x06:  // ld r,n
                write_register(reg, hl_slot, {});
                return;
            default:
                break;
        }
        if (op == 0x2a) slots_[hl_slot] = overwritten();  // ld hl,(nn)
        if (op == 0x0a) slots_[A] = derived(slots_[BC]);  // ld a,(bc)
        if (op == 0x1a) slots_[A] = derived(slots_[DE]);  // ld a,(de)
        if (op == 0x3a || op == 0x08) slots_[A] = overwritten();  // ld a,(nn); ex af,af'
        return;
    }
    if (op < 0x80) {  // ld r,r'
        if (op == 0x76) return;
        const int target = (op >> 3) & 7;
        const int source = op & 7;
        // Beside (ix+d), h and l are the plain registers.
        const int halves =
            target == MEMORY_OPERAND || source == MEMORY_OPERAND ? HL : hl_slot;
        const value from = source == MEMORY_OPERAND ? register_value(source, hl_slot)
                                                    : register_value(source, halves);
        write_register(target, target == MEMORY_OPERAND ? hl_slot : halves, from);
        return;
    }
    if (op < 0xc0) {  // the alu group; cp leaves a alone
        if ((op & 0xf8) != 0xb8) {
            const value from = register_value(op & 7, hl_slot);
            slots_[A] = slots_[A].known ? derived(slots_[A]) : derived(from);
        }
        return;
    }
    if ((op & 0xcf) == 0xc1) {  // pop
        value popped;
        if (!stack_.empty()) {
            popped = stack_.back();
            stack_.pop_back();
        }
        slots_[pair == 3 ? static_cast<int>(A) : pair_slot] = set_to(popped);
        return;
    }
    if ((op & 0xcf) == 0xc5) {  // push
        value pushed = pair == 3 ? value{} : slots_[pair_slot];
        pushed.pushed_at = address;
        if (stack_.size() == MAX_STACK) stack_.erase(stack_.begin());
        stack_.push_back(pushed);
        return;
    }
    switch (op) {
        case 0xeb:  // ex de,hl; a prefix changes nothing
            std::swap(slots_[DE], slots_[HL]);
            return;
        case 0xe3: {  // ex (sp),hl
            value held = slots_[hl_slot];
            held.pushed_at = address;
            if (stack_.empty()) {
                if (held.known && held.exact) {
                    out.push_back({flow_guess_kind::continuation, held.origin, address});
                }
                slots_[hl_slot] = overwritten();
            } else {
                slots_[hl_slot] = set_to(stack_.back());
                stack_.back() = held;
            }
            return;
        }
        case 0xd9:  // exx
            slots_[BC] = slots_[DE] = slots_[HL] = overwritten();
            return;
        case 0xe9: {  // jp (hl), (ix), (iy)
            const value through = slots_[hl_slot];
            if (through.known) {
                out.push_back({through.exact ? flow_guess_kind::target : flow_guess_kind::table,
                               through.origin, address});
            } else if (!through.written && have_last_load_) {
                // The pair came from before the run, or from a routine
                // the run called: the run's last load may be its table.
                out.push_back({flow_guess_kind::table, last_load_, address});
            }
            return;
        }
        case 0xc9:  // ret
            returned(address, true, out);
            return;
        default:
            break;
    }
    if ((op & 0xc7) == 0xc0) returned(address, false, out);  // ret cc
}

void pair_flow::finish(std::vector<flow_guess>& out) {
    for (const value& entry : stack_) {
        if (entry.known && entry.exact) {
            out.push_back({flow_guess_kind::continuation, entry.origin, entry.pushed_at});
        }
    }
    stack_.clear();
}

}  // namespace dir80_host
