// SPDX-License-Identifier: MIT
// Which instructions end a path, and which code references are calls.
#include "analysis/flow_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dir80_host;

TEST(flow_control, unconditional_transfers_and_returns_end_a_path) {
    const struct {
        std::vector<uint8_t> bytes;
        bool ends;
    } cases[] = {
        {{0xc3, 0x00, 0x40}, true},  // jp nn
        {{0x18, 0xfe}, true},        // jr e
        {{0xc9}, true},              // ret
        {{0xe9}, true},              // jp (hl)
        {{0xdd, 0xe9}, true},        // jp (ix)
        {{0xfd, 0xe9}, true},        // jp (iy)
        {{0xed, 0x4d}, true},        // reti
        {{0xed, 0x45}, true},        // retn
        {{0xed, 0x55}, true},        // retn mirrors
        {{0xed, 0x7d}, true},
        {{0xdd, 0xc3, 0x00, 0x40}, true},  // a prefix changes nothing
        {{0xfd, 0xc9}, true},
        {{0xdd, 0xed, 0x4d}, true},
        {{0xc2, 0x00, 0x40}, false},  // jp nz,nn
        {{0x20, 0xfe}, false},        // jr nz,e
        {{0x10, 0xfe}, false},        // djnz
        {{0xcd, 0x00, 0x40}, false},  // call nn
        {{0xdc, 0x00, 0x40}, false},  // call c,nn
        {{0xc0}, false},              // ret nz
        {{0xd8}, false},              // ret c
        {{0xc7}, false},              // rst 0x00
        {{0xef, 0x05}, false},        // rst 0x28 with its parameter
        {{0x76}, false},              // halt
        {{0xed, 0x44}, false},        // neg
        {{0xed, 0x4c}, false},        // ED data, not a return
        {{0xcb, 0xc9}, false},        // set 1,c: C9 as a second byte
        {{0x3e, 0xc9}, false},        // ld a,0xc9: C9 as an operand
        {{0xdd, 0xdd}, false},        // a second prefix, shown as data
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ends_path(c.bytes.data(), c.bytes.size()), c.ends)
            << std::hex << int(c.bytes[0]) << " " << (c.bytes.size() > 1 ? int(c.bytes[1]) : -1);
    }
}

TEST(flow_control, calls_and_restarts_are_calls_the_other_transfers_jumps) {
    const uint8_t calls[] = {0xcd, 0xc4, 0xcc, 0xd4, 0xdc, 0xe4, 0xec, 0xf4, 0xfc,
                             0xc7, 0xcf, 0xd7, 0xdf, 0xe7, 0xef, 0xf7, 0xff};
    const uint8_t jumps[] = {0xc3, 0xc2, 0xca, 0xd2, 0xda, 0xe2, 0xea, 0xf2,
                             0xfa, 0x18, 0x20, 0x28, 0x30, 0x38, 0x10};
    for (const uint8_t opcode : calls) EXPECT_TRUE(is_call(opcode)) << std::hex << int(opcode);
    for (const uint8_t opcode : jumps) EXPECT_FALSE(is_call(opcode)) << std::hex << int(opcode);
    int call_opcodes = 0;
    for (int opcode = 0; opcode < 256; ++opcode) call_opcodes += is_call(uint8_t(opcode));
    EXPECT_EQ(call_opcodes, 17);
}

}  // namespace
