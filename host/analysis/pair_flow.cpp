// SPDX-License-Identifier: MIT
#include "analysis/pair_flow.h"

#include <utility>

namespace dir80_host {

namespace {

// A run that pushes more than this is no dispatch; the oldest entries go.
constexpr size_t MAX_STACK = 64;

// The register field of 8-bit operations: b c d e h l (hl) a.
constexpr int MEMORY_OPERAND = 6;

constexpr uint8_t JP_OPCODE = 0xc3;

uint16_t word_of(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace

void pair_flow::reset(uint16_t start) {
    for (value& v : slots_) v = {};
    for (const int s : {BC, DE, HL, IX, IY}) {
        slots_[s].incoming = static_cast<int8_t>(s);
        slots_[s].exact = true;
    }
    stack_.clear();
    have_last_load_ = false;
    have_byte_store_ = false;
    a_constant_ = i_constant_ = -1;
    start_ = start;
}

table_shape pair_flow::shape_of(const value& v) {
    if (v.fetched) return v.handed ? table_shape::keyed_words : table_shape::words;
    if (v.offset) return v.handed ? table_shape::keyed_offsets : table_shape::offsets;
    return table_shape::pointer;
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
            return fetched_from(slots_[hl_slot]);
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
    if (target == A) a_constant_ = -1;
    // Half a pair written: it still depends on what it held, unless the
    // new byte brings an origin of its own.
    const value& held = slots_[target];
    if (source.known || (source.fetched && tracked(source))) {
        slots_[target] = derived(source);
    } else if (held.known || !tracked(source)) {
        slots_[target] = derived(held);
    } else {
        slots_[target] = derived(source);
    }
}

void pair_flow::stored(uint16_t address, uint16_t variable, const value& v) {
    if (!record_ || !v.known || !v.exact) return;
    record_->stores.push_back({address, variable, v.origin, false});
}

void pair_flow::read_through(const value& pointer) {
    if (record_ && pointer.known) record_->reads.push_back(pointer.origin);
}

void pair_flow::stored_byte(uint16_t address, uint16_t variable, uint8_t byte) {
    if (!record_) return;
    if (have_byte_store_ && static_cast<uint16_t>(byte_store_variable_ + 1) == variable) {
        const auto word = static_cast<uint16_t>(byte_stored_ | byte << 8);
        if (image_.loaded(word))
            record_->stores.push_back({byte_store_at_, byte_store_variable_, word, false});
    }
    if (byte == JP_OPCODE) record_->stores.push_back({address, variable, 0, true});
    have_byte_store_ = true;
    byte_store_at_ = address;
    byte_store_variable_ = variable;
    byte_stored_ = byte;
}

void pair_flow::called(uint16_t address, const uint8_t* bytes, size_t at, size_t length) {
    const uint8_t op = bytes[at];
    uint16_t target = 0;
    if (op == 0xcd || op == JP_OPCODE || (op & 0xc7) == 0xc4 || (op & 0xc7) == 0xc2) {
        if (length < at + 3) return;
        target = word_of(bytes + at + 1);
    } else if ((op & 0xc7) == 0xc7) {
        target = op & 0x38;
    } else {
        return;
    }
    if (record_) {
        call_fact fact{address, target, static_cast<uint32_t>(length), {}};
        bool any = false;
        for (int s = BC; s <= IY; ++s) {
            const value& v = slots_[s];
            if (v.known) {
                fact.pairs[s] = {true, v.exact, v.origin, shape_of(v), false, 0};
                any = true;
            } else if (v.from_memory) {
                fact.pairs[s] = {false, false, 0, table_shape::pointer, true, v.variable};
                any = true;
            }
        }
        if (any) record_->calls.push_back(fact);
    }
    const bool is_call = op == 0xcd || (op & 0xc7) == 0xc4 || (op & 0xc7) == 0xc7;
    if (is_call) {
        // The routine may have changed what came in; what the run loaded
        // itself it handed over.
        for (value& v : slots_) {
            if (v.known) v.handed = true;
            v.incoming = -1;
        }
    }
}

void pair_flow::jumped_through(uint16_t address, int hl_slot, std::vector<flow_guess>& out) {
    const value through = slots_[hl_slot];
    if (through.known) {
        if (through.exact) {
            out.push_back({flow_guess_kind::target, through.origin, address});
        } else {
            out.push_back({flow_guess_kind::table, through.origin, address, shape_of(through)});
        }
        return;
    }
    if (through.from_memory) {
        out.push_back({flow_guess_kind::pointer_use, through.variable, address});
        return;
    }
    if (through.incoming >= 0 && (through.exact || through.fetched || through.offset)) {
        const table_shape shape = through.exact ? table_shape::target : shape_of(through);
        out.push_back({flow_guess_kind::dispatch, start_, address, shape,
                       static_cast<dispatch_table>(through.incoming)});
        return;
    }
    if (!through.written && have_last_load_) {
        // The pair came from before the run, or from a routine the run
        // called: the run's last load may be its table.
        out.push_back({flow_guess_kind::table, last_load_, address});
    }
}

void pair_flow::step_extended(uint16_t address, const uint8_t* bytes, size_t length,
                              std::vector<flow_guess>& out) {
    if (length < 2) return;
    const uint8_t op = bytes[1];
    const int pair = (op >> 4) & 3;
    if ((op & 0xc7) == 0x42) {  // sbc hl,rr and adc hl,rr
        const value other = pair == 3 ? value{} : slots_[pair];
        slots_[HL] = slots_[HL].known ? derived(slots_[HL]) : derived(other);
    } else if ((op & 0xcf) == 0x4b) {  // ld rr,(nn)
        if (pair != 3) {
            slots_[pair] = overwritten();
            if (length >= 4) {
                slots_[pair].from_memory = true;
                slots_[pair].variable = word_of(bytes + 2);
            }
        }
    } else if ((op & 0xcf) == 0x43) {  // ld (nn),rr
        if (pair != 3 && length >= 4) stored(address, word_of(bytes + 2), slots_[pair]);
    } else if ((op & 0xc7) == 0x40) {  // in r,(c)
        write_register((op >> 3) & 7, HL, {});
    } else if (op == 0x57 || op == 0x5f) {  // ld a,i and ld a,r
        slots_[A] = overwritten();
        a_constant_ = -1;
    } else if (op == 0x47) {  // ld i,a
        i_constant_ = a_constant_;
    } else if ((op & 0xdf) == 0x5e) {  // im 2 and its mirror
        if (i_constant_ >= 0) {
            out.push_back(
                {flow_guess_kind::im2_table, static_cast<uint16_t>(i_constant_ << 8), address});
        }
    } else if ((op & 0xe4) == 0xa0) {  // the block instructions
        for (const int s : {BC, DE, HL}) slots_[s] = derived(slots_[s]);
    }
}

void pair_flow::returned(uint16_t address, bool pop, std::vector<flow_guess>& out) {
    if (stack_.empty()) return;
    const value top = stack_.back();
    if (pop) stack_.pop_back();
    if (!top.known) return;
    if (top.exact) {
        out.push_back({flow_guess_kind::continuation, top.origin, top.pushed_at});
    } else {
        out.push_back({flow_guess_kind::table, top.origin, address, shape_of(top)});
    }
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
        step_extended(address, bytes + at, length - at, out);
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
        const uint16_t loaded = word_of(bytes + at + 1);
        if (image_.loaded(loaded)) {
            value v;
            v.known = v.exact = v.written = true;
            v.origin = loaded;
            slots_[pair_slot] = v;
            have_last_load_ = true;
            last_load_ = loaded;
        } else {
            slots_[pair_slot] = overwritten();
        }
        slots_[pair_slot].constant = true;
        slots_[pair_slot].number = loaded;
        return;
    }
    if ((op & 0xc7) == 0x03) {  // inc rr, dec rr
        if (pair != 3) slots_[pair_slot] = derived(slots_[pair_slot]);
        return;
    }
    if ((op & 0xcf) == 0x09) {  // add hl,rr
        const value other = pair == 3 ? value{} : slots_[pair_slot];
        const value hl = slots_[hl_slot];
        if (tracked(hl) && !hl.fetched && other.fetched) {
            // A pointer plus a byte fetched through it: a table of offsets.
            value sum = derived(hl);
            sum.offset = true;
            sum.handed = hl.handed || other.handed;
            slots_[hl_slot] = sum;
        } else if (hl.known || (!other.known && tracked(hl))) {
            slots_[hl_slot] = derived(hl);
        } else {
            slots_[hl_slot] = derived(other);
        }
        return;
    }
    if (op == 0x22 && length >= at + 3) {  // ld (nn),hl
        stored(address, word_of(bytes + at + 1), slots_[hl_slot]);
        return;
    }
    if (op == 0x32 && length >= at + 3) {  // ld (nn),a
        if (record_ && a_constant_ == JP_OPCODE) {
            record_->stores.push_back({address, word_of(bytes + at + 1), 0, true});
        }
        return;
    }
    if (op == 0x36) {  // ld (hl),n and ld (ix+d),n
        const value& pointer = slots_[hl_slot];
        const size_t operand = at == 0 ? 1 : 3;
        if (pointer.constant && length > operand) {
            const int offset = at == 0 ? 0 : static_cast<int8_t>(bytes[2]);
            stored_byte(address, static_cast<uint16_t>(pointer.number + offset), bytes[operand]);
        }
        return;
    }
    if (op < 0x40) {
        const int reg = (op >> 3) & 7;
        switch (op & 0x07) {
            case 0x04:  // inc r
            case 0x05:  // dec r
                write_register(reg, hl_slot, {});
                return;
            case 0x06:  // ld r,n
                write_register(reg, hl_slot, {});
                if (reg == 7 && length > at + 1) a_constant_ = bytes[at + 1];
                return;
            default:
                break;
        }
        if (op == 0x2a) {  // ld hl,(nn)
            slots_[hl_slot] = overwritten();
            if (length >= at + 3) {
                slots_[hl_slot].from_memory = true;
                slots_[hl_slot].variable = word_of(bytes + at + 1);
            }
        }
        if (op == 0x0a) {  // ld a,(bc)
            read_through(slots_[BC]);
            slots_[A] = fetched_from(slots_[BC]);
        }
        if (op == 0x1a) {  // ld a,(de)
            read_through(slots_[DE]);
            slots_[A] = fetched_from(slots_[DE]);
        }
        if (op == 0x3a || op == 0x08) slots_[A] = overwritten();  // ld a,(nn); ex af,af'
        if (op == 0x0a || op == 0x1a || op == 0x3a || op == 0x08 || (op & 0xc7) == 0x07) {
            a_constant_ = -1;
        }
        return;
    }
    if (op < 0x80) {  // ld r,r'
        if (op == 0x76) return;
        const int target = (op >> 3) & 7;
        const int source = op & 7;
        if (source == MEMORY_OPERAND) read_through(slots_[hl_slot]);
        // Beside (ix+d), h and l are the plain registers.
        const int halves =
            target == MEMORY_OPERAND || source == MEMORY_OPERAND ? HL : hl_slot;
        const value from = source == MEMORY_OPERAND ? register_value(source, hl_slot)
                                                    : register_value(source, halves);
        write_register(target, target == MEMORY_OPERAND ? hl_slot : halves, from);
        return;
    }
    if (op < 0xc0) {  // the alu group; cp leaves a alone
        if ((op & 7) == MEMORY_OPERAND) read_through(slots_[hl_slot]);
        if ((op & 0xf8) != 0xb8) {
            const value from = register_value(op & 7, hl_slot);
            slots_[A] = tracked(slots_[A]) ? derived(slots_[A]) : derived(from);
            a_constant_ = -1;
        }
        return;
    }
    if ((op & 0xcf) == 0xc1) {  // pop
        value popped = overwritten();
        if (!stack_.empty()) {
            popped = set_to(stack_.back());
            stack_.pop_back();
        }
        slots_[pair == 3 ? static_cast<int>(A) : pair_slot] = popped;
        if (pair == 3) a_constant_ = -1;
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
        case 0xe9:  // jp (hl), (ix), (iy)
            jumped_through(address, hl_slot, out);
            return;
        case 0xc9:  // ret
            returned(address, true, out);
            return;
        default:
            break;
    }
    called(address, bytes, at, length);
    if ((op & 0xc7) == 0xc0) returned(address, false, out);  // ret cc
}

bool pair_flow::holds_an_address() const {
    for (const value& v : slots_) {
        if (v.known || v.from_memory || v.constant) return true;
    }
    for (const value& v : stack_) {
        if (v.known) return true;
    }
    return false;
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
