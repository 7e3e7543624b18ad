// SPDX-License-Identifier: MIT
// Every first byte, bare and after DD and FD, against a length table written
// out by hand from the instruction set. Zero bytes follow the opcode, so CB
// is CB 00 (DD CB 00 00 under a prefix), ED is ED 00 (a data line) and a
// second prefix is a data byte; restarts take no parameters with mtx off.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

using test_support::disassemble;
using test_support::rendered;
using test_support::reset_options;
using test_support::test_host;

// One row per high nibble, one digit per low nibble. A bare DD or FD is
// read as a prefix before the zero byte that follows it: DD 00 is a nop.
const char* const BARE_LENGTHS[16] = {
    "1311112111111121",  // 0x: ld rr,nn 3; ld r,n 2
    "2311112121111121",  // 1x: djnz, jr 2
    "2331112121311121",  // 2x: ld (nn),hl and ld hl,(nn) 3
    "2331112121311121",  // 3x: ld (nn),a and ld a,(nn) 3
    "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111",
    "1111111111111111", "1111111111111111", "1111111111111111", "1111111111111111",
    "1133312111323321",  // Cx: jp, call 3; alu n 2; CB 00 2
    "1132312111323221",  // Dx: out (n),a and in a,(n) 2; DD 00 2
    "1131312111313221",  // Ex: ED 00 2
    "1131312111313221",  // Fx: FD 00 2
};

// After DD or FD: one more for the prefix, one more again for each (ix+d);
// DD CB d op is four bytes; a second DD or FD is a data byte, 2 in all.
const char* const PREFIXED_LENGTHS[16] = {
    "2422223222222232",  // 0x
    "3422223232222232",  // 1x
    "3442223232422232",  // 2x
    "3442334232422232",  // 3x: inc (ix+d), dec (ix+d) 3; ld (ix+d),n 4
    "2222223222222232",  // 4x: ld r,(ix+d) 3
    "2222223222222232",  // 5x
    "2222223222222232",  // 6x
    "3333332322222232",  // 7x: ld (ix+d),r 3; halt 2
    "2222223222222232",  // 8x-Bx: alu (ix+d) 3
    "2222223222222232", "2222223222222232", "2222223222222232",
    "2244423222444432",  // Cx: DD CB d op 4
    "2243423222434232",  // Dx: a second DD is data, 2
    "2242423222424332",  // Ex: DD ED 00 3
    "2242423222424232",  // Fx: a second FD is data, 2
};

int32_t expected_length(uint8_t prefix, int op) {
    const char* const* table = prefix ? PREFIXED_LENGTHS : BARE_LENGTHS;
    return table[op >> 4][op & 15] - '0';
}

std::string column_of(const std::vector<uint8_t>& bytes, int32_t length) {
    std::string column = "@";
    char digits[3];
    for (int32_t i = 0; i < length && i < 4; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[static_cast<size_t>(i)]);
        column += digits;
    }
    column.resize(10, ' ');
    return column;
}

constexpr uint16_t AT = 0x4000;

// Each instruction is rendered with every byte past its end refused, so a
// read beyond the expected length fails the call; then each of its own bytes
// is refused in turn, and each refusal must fail it.
TEST(length_sweep, every_first_byte_bare_and_under_each_prefix) {
    reset_options();
    for (uint8_t prefix : {uint8_t{0}, uint8_t{0xdd}, uint8_t{0xfd}}) {
        for (int op = 0; op < 256; ++op) {
            std::vector<uint8_t> bytes;
            if (prefix) bytes.push_back(prefix);
            bytes.push_back(static_cast<uint8_t>(op));
            bytes.resize(bytes.size() + 4, 0x00);
            const int32_t length = expected_length(prefix, op);
            char row[16];
            std::snprintf(row, sizeof row, "%02x %02x", prefix, op);

            test_host host;
            host.use();
            host.poke(AT, bytes);
            host.refuse_from(AT + static_cast<uint32_t>(length));
            const rendered r = disassemble(AT);
            ASSERT_EQ(r.result, 1) << row;
            EXPECT_EQ(r.length, length) << row << ": " << r.text;
            EXPECT_EQ(r.text.substr(0, 10), column_of(bytes, length)) << row;

            for (int32_t at = 0; at < length; ++at) {
                test_host refusing;
                refusing.use();
                refusing.poke(AT, bytes);
                refusing.refuse(static_cast<uint16_t>(AT + at));
                EXPECT_EQ(disassemble(AT).result, 0) << row << " refused at +" << at;
            }
        }
    }
}

}  // namespace
