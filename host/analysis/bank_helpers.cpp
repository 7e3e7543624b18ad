// SPDX-License-Identifier: MIT
#include "analysis/bank_helpers.h"

#include <array>
#include <utility>
#include <vector>

#include "analysis/bank_flow.h"
#include "analysis/flow_control.h"
#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr std::array<std::pair<std::string_view, uint8_t>, 7> REGISTERS = {{
    {"a", 7}, {"b", 0}, {"c", 1}, {"d", 2}, {"e", 3}, {"h", 4}, {"l", 5},
}};

constexpr std::array<std::pair<std::string_view, dispatch_table>, 5> PAIRS = {{
    {"bc", dispatch_table::bc}, {"de", dispatch_table::de}, {"hl", dispatch_table::hl},
    {"ix", dispatch_table::ix}, {"iy", dispatch_table::iy},
}};

std::optional<uint8_t> register_named(std::string_view word) {
    for (const auto& [name, reg] : REGISTERS) {
        if (word == name) return reg;
    }
    return std::nullopt;
}

std::optional<dispatch_table> pair_named(std::string_view word) {
    for (const auto& [name, pair] : PAIRS) {
        if (word == name) return pair;
    }
    return std::nullopt;
}

// What a register holds in the run: the value one of the registers held
// on entry (by its encoding; IX and IY as 8 and 9), or nothing known.
constexpr int NOTHING = -1;
constexpr int IX = 8;
constexpr int IY = 9;
constexpr int A = 7;

// The 8-bit registers (by encoding), IX and IY that an instruction writes,
// as bits; copies (ld r,r'), exchanges and the stack are followed apart.
uint32_t written_by(const uint8_t* bytes, size_t length) {
    const auto bit = [](int reg) { return 1u << static_cast<unsigned>(reg); };
    const auto pair_bits = [&](uint8_t op) {
        const int pair = (op >> 4) & 3;
        return pair == 3 ? 0u : bit(pair * 2) | bit(pair * 2 + 1);
    };
    const uint8_t op = bytes[0];
    if (op == 0xdd || op == 0xfd) {
        const uint32_t index = bit(op == 0xdd ? IX : IY);
        if (length < 2) return 0;
        const uint8_t next = bytes[1];
        if (next >= 0x40 && next < 0x80 && (next & 7) == 6 && next != 0x76) return bit((next >> 3) & 7);
        if (next >= 0x70 && next < 0x78) return 0;
        if (next >= 0x80 && next < 0xc0) return (next & 0xf8) == 0xb8 ? 0 : bit(A);
        if (next == 0xe5 || next == 0xe9 || next == 0x22 || next == 0x36 || next == 0xf9) return 0;
        if (next == 0xcb) return length >= 4 && (bytes[3] & 7) != 6 && (bytes[3] < 0x40 || bytes[3] >= 0x80) ? bit(bytes[3] & 7) : 0;
        return index;
    }
    if (op == 0xed) {
        if (length < 2) return 0;
        const uint8_t next = bytes[1];
        if (next >= 0x40 && next < 0x80) {
            if ((next & 7) == 0 && next != 0x70) return bit((next >> 3) & 7);  // in r,(c)
            if ((next & 0xcf) == 0x4b) return pair_bits(next);                 // ld rr,(nn)
            if (next == 0x44 || next == 0x57 || next == 0x5f || next == 0x67 || next == 0x6f) return bit(A);
            return 0;
        }
        if (next >= 0xa0 && next < 0xc0) return 0x3fu;  // the block instructions
        return 0;
    }
    if (op >= 0x40 && op < 0x80) return op == 0x76 || ((op >> 3) & 7) == 6 ? 0 : bit((op >> 3) & 7);
    if (op >= 0x80 && op < 0xc0) return (op & 0xf8) == 0xb8 ? 0 : bit(A);
    if (op < 0x40) {
        const int dest = (op >> 3) & 7;
        switch (op & 0x0f) {
            case 0x01: case 0x03: case 0x0b: return pair_bits(op);
            case 0x09: return bit(4) | bit(5);
            default: break;
        }
        if ((op & 7) == 4 || (op & 7) == 5 || (op & 7) == 6) return dest == 6 ? 0 : bit(dest);
        switch (op) {
            case 0x0a: case 0x1a: case 0x3a: case 0x07: case 0x0f: case 0x17: case 0x1f:
            case 0x27: case 0x2f: case 0x08:
                return bit(A);
            case 0x2a: return bit(4) | bit(5);
            case 0x10: return bit(0);
            default: return 0;
        }
    }
    switch (op) {
        case 0xd9: return 0x3fu;
        case 0xe3: return bit(4) | bit(5);
        case 0xdb: return bit(A);
        case 0xcb:
            return length >= 2 && (bytes[1] & 7) != 6 && (bytes[1] < 0x40 || bytes[1] >= 0x80) ? bit(bytes[1] & 7) : 0;
        default: break;
    }
    if ((op & 0xc7) == 0xc6) return op == 0xfe ? 0 : bit(A);
    return 0;
}

// The pair an indirect jump goes through, as a register number of its
// high half (or IX, IY), if the instruction is one.
std::optional<int> indirect_jump(const uint8_t* bytes, size_t length) {
    if (bytes[0] == 0xe9) return 4;
    if (length >= 2 && bytes[1] == 0xe9 && (bytes[0] == 0xdd || bytes[0] == 0xfd)) {
        return bytes[0] == 0xdd ? IX : IY;
    }
    return std::nullopt;
}

dispatch_table pair_of(int high) {
    switch (high) {
        case 0: return dispatch_table::bc;
        case 2: return dispatch_table::de;
        case IX: return dispatch_table::ix;
        case IY: return dispatch_table::iy;
        default: return dispatch_table::hl;
    }
}

}  // namespace

bool handed_roots(const analysis_request& request) {
    return request.banks && !request.banks->handed.empty();
}

uint32_t inline_bytes_of(const bank_helper& helper) {
    return helper.form == helper_form::call_inline || helper.form == helper_form::call_inline_word_first ? 3 : 0;
}

std::optional<bank_helper> parse_bank_call_form(std::string_view form, std::string& error) {
    bank_helper helper;
    if (form == "inline" || form == "inline-word") {
        helper.form = form == "inline" ? helper_form::call_inline : helper_form::call_inline_word_first;
        return helper;
    }
    const size_t at = form.find('@');
    if (at != std::string_view::npos) {
        const std::optional<uint8_t> reg = register_named(form.substr(0, at));
        const std::optional<uint32_t> slot = parse_number(form.substr(at + 1));
        if (!reg || !slot || *slot > 0xffff) {
            error = "a switch is REG@ADDR: a register (a b c d e h l), an address in its slot";
            return std::nullopt;
        }
        helper.form = helper_form::switch_register;
        helper.bank_register = *reg;
        helper.slot_address = static_cast<uint16_t>(*slot);
        return helper;
    }
    const size_t comma = form.find(',');
    const std::optional<uint8_t> reg = register_named(form.substr(0, comma));
    const std::optional<dispatch_table> pair =
        comma == std::string_view::npos ? std::nullopt : pair_named(form.substr(comma + 1));
    if (!reg || !pair) {
        error = "the form is REG,PAIR (a,hl), inline, inline-word or REG@ADDR";
        return std::nullopt;
    }
    helper.bank_register = *reg;
    helper.target = *pair;
    return helper;
}

bank_helper parse_bank_call(const std::string& flag, const std::string& text) {
    const auto bad = [&](const std::string& why) {
        throw usage_error(flag + " " + quoted_user_text(text) + ": " + why);
    };
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) bad("write [BANK:]ADDR:FORM, as 0x4100:a,hl");
    const std::optional<bank_split> split = split_bank_prefix(std::string_view(text).substr(0, colon));
    if (!split) bad("the bank before the routine's address is one or two hexadecimal digits");
    const std::optional<uint32_t> routine = parse_number(split->rest);
    if (!routine) bad("the routine's address is not a number");
    if (*routine > 0xffff) bad(hex16(*routine) + " lies outside 0x0000-0xffff");
    std::string error;
    std::optional<bank_helper> helper = parse_bank_call_form(std::string_view(text).substr(colon + 1), error);
    if (!helper) bad(error);
    helper->routine = static_cast<uint16_t>(*routine);
    helper->bank = split->bank;
    helper->user = true;
    return *helper;
}

std::string bank_call_form_text(const bank_helper& helper) {
    std::string reg;
    for (const auto& [name, r] : REGISTERS) {
        if (r == helper.bank_register) reg = std::string(name);
    }
    switch (helper.form) {
        case helper_form::call_inline: return "inline";
        case helper_form::call_inline_word_first: return "inline-word";
        case helper_form::switch_register: return reg + "@" + hex16(helper.slot_address);
        case helper_form::call_register: break;
    }
    for (const auto& [name, pair] : PAIRS) {
        if (pair == helper.target) return reg + "," + std::string(name);
    }
    return reg;
}

std::optional<bank_helper> recognise_bank_helper(const code_map& map, const memory_image& image,
                                                 uint16_t address, const bank_switching& switching) {
    constexpr int LONGEST = 40;
    std::array<int, 10> holds = {0, 1, 2, 3, 4, 5, NOTHING, 7, IX, IY};
    std::vector<std::pair<int, int>> stack;  // what the pushed pair's halves held
    bank_flow constants(switching);
    constants.reset(UNKNOWN_BANKS);
    std::optional<std::pair<int, int>> switched;  // the entry register, the slot
    uint32_t at = address;
    const auto pair_holds_entry = [&](int high) {
        if (high == IX || high == IY) return holds[static_cast<size_t>(high)] == high;
        return holds[static_cast<size_t>(high)] == high && holds[static_cast<size_t>(high + 1)] == high + 1;
    };
    const auto finish_call = [&](int high) -> std::optional<bank_helper> {
        if (!switched || !pair_holds_entry(high)) return std::nullopt;
        bank_helper helper;
        helper.routine = address;
        helper.form = helper_form::call_register;
        helper.bank_register = static_cast<uint8_t>(switched->first);
        helper.target = pair_of(high);
        return helper;
    };
    for (int i = 0; i < LONGEST && at < memory_image::SIZE; ++i) {
        const auto here = static_cast<uint16_t>(at);
        if (map.roles[here] != byte_role::instruction_start) return std::nullopt;
        const uint32_t length = map.lengths[here];
        uint8_t bytes[4] = {};
        for (uint32_t k = 0; k < length && k < 4; ++k) bytes[k] = image.byte(static_cast<uint16_t>(here + k));
        const size_t told = std::min<size_t>(length, 4);
        const uint8_t op = bytes[0];
        // A store of what came in to one of the mapper's registers.
        const auto stored = [&](int address_value, int reg) {
            if (address_value < 0 || holds[static_cast<size_t>(reg)] == NOTHING || switched) return;
            const int slot = switching.slot_switched_by_store(static_cast<uint16_t>(address_value));
            if (slot >= 0) switched = std::pair{holds[static_cast<size_t>(reg)], slot};
        };
        const std::optional<uint16_t> hl = constants.pair(dispatch_table::hl);
        const std::optional<uint16_t> bc = constants.pair(dispatch_table::bc);
        if (op == 0x32 && told >= 3) stored(bytes[1] | bytes[2] << 8, A);
        if (op >= 0x70 && op < 0x78 && op != 0x76 && hl) stored(*hl, op & 7);
        if (op == 0xed && told >= 2 && (bytes[1] & 0xc7) == 0x41 && bc && !switched) {
            const int slot = switching.slot_switched_by_port(*bc);
            const int reg = (bytes[1] >> 3) & 7;
            if (slot >= 0 && reg != 6 && holds[static_cast<size_t>(reg)] != NOTHING) {
                switched = std::pair{holds[static_cast<size_t>(reg)], slot};
            }
        }
        if (const std::optional<int> through = indirect_jump(bytes, told)) return finish_call(*through);
        if (is_call(opcode_after_prefix(bytes, told))) {
            // A call to a stub that jumps through a pair: the far call itself.
            const uint16_t target = (op & 0xc7) == 0xc7 ? static_cast<uint16_t>(op & 0x38)
                                                         : static_cast<uint16_t>(bytes[1] | bytes[2] << 8);
            if (map.roles[target] == byte_role::instruction_start && image.loaded(target)) {
                uint8_t stub[2] = {image.byte(target), image.loaded(static_cast<uint16_t>(target + 1u))
                                                           ? image.byte(static_cast<uint16_t>(target + 1u))
                                                           : uint8_t{0}};
                if (const std::optional<int> through = indirect_jump(stub, 2)) {
                    if (std::optional<bank_helper> helper = finish_call(*through)) return helper;
                }
            }
        }
        // The register copies, exchanges and the stack, then every other write.
        if (op >= 0x40 && op < 0x80 && op != 0x76 && (op & 7) != 6 && ((op >> 3) & 7) != 6) {
            holds[static_cast<size_t>((op >> 3) & 7)] = holds[static_cast<size_t>(op & 7)];
        } else if (op == 0xeb) {
            std::swap(holds[2], holds[4]);
            std::swap(holds[3], holds[5]);
        } else if ((op & 0xcf) == 0xc5) {
            const int high = ((op >> 4) & 3) * 2;
            stack.emplace_back(high == 6 ? holds[A] : holds[static_cast<size_t>(high)],
                               high == 6 ? NOTHING : holds[static_cast<size_t>(high + 1)]);
        } else if ((op & 0xcf) == 0xc1) {
            const int high = ((op >> 4) & 3) * 2;
            const std::pair<int, int> top = stack.empty() ? std::pair{NOTHING, NOTHING} : stack.back();
            if (!stack.empty()) stack.pop_back();
            if (high == 6) {
                holds[A] = top.first;
            } else {
                holds[static_cast<size_t>(high)] = top.first;
                holds[static_cast<size_t>(high + 1)] = top.second;
            }
        } else {
            const uint32_t written = written_by(bytes, told);
            for (size_t reg = 0; reg < holds.size(); ++reg) {
                if (written & (1u << reg)) holds[reg] = NOTHING;
            }
        }
        constants.step(bytes, told);
        if (is_unconditional_jump(bytes, told)) {
            const size_t at_op = op == 0xdd || op == 0xfd ? 1 : 0;
            if (bytes[at_op] == 0xc3) {
                at = static_cast<uint16_t>(bytes[at_op + 1] | bytes[at_op + 2] << 8);
            } else {
                at = static_cast<uint16_t>(here + 2 + static_cast<int8_t>(bytes[at_op + 1]));
            }
            continue;
        }
        if (op == 0xc9) break;
        if (ends_path(bytes, told)) return std::nullopt;
        at += length;
    }
    if (!switched || at >= memory_image::SIZE || map.roles[static_cast<uint16_t>(at)] != byte_role::instruction_start ||
        image.byte(static_cast<uint16_t>(at)) != 0xc9) {
        return std::nullopt;
    }
    bank_helper helper;
    helper.routine = address;
    helper.form = helper_form::switch_register;
    helper.bank_register = static_cast<uint8_t>(switched->first);
    helper.slot_address = static_cast<uint16_t>(switching.slots[static_cast<size_t>(switched->second)].first);
    return helper;
}

}  // namespace dir80_host
