// SPDX-License-Identifier: MIT
// The unprefixed opcodes as rows of data: the text of each instruction and
// the kind of operand that follows it. Most rows are the whole instruction;
// the others take one or two operand bytes in one of a few regular ways. The
// driver renders every row straight into the line, so that an unprefixed
// instruction costs no call through the handler table; the rows whose kind
// is BY_HANDLER (CB, ED and the index prefixes) go to the handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dir80 {

// In the order the driver tells them apart: the whole texts, then the rows
// with one operand byte, then those with an operand word, then the rest.
enum operand_kind : uint8_t {
    NO_OPERAND,      // the text is the whole instruction
    IMMEDIATE_BYTE,  // n and its character comment: ld r,n and alu n
    PORT_BYTE,       // n without a comment, then the text after: in and out
    RELATIVE,        // e as the address it jumps to: jr and djnz
    IMMEDIATE_WORD,  // nn and its symbol note: ld rr,nn
    ADDRESS,         // nn as an address, then the text after: jumps, calls, ld (nn)
    LOADED_BYTE,     // ld a,(nn) and the byte stored there
    LOADED_WORD,     // ld hl,(nn) and the word stored there
    RESTART,         // the whole text, unless mtx makes it take parameters
    BY_HANDLER,      // rendered by the handler table
};

// Room for the longest text and its NUL, so that every text ends in one.
constexpr size_t ROW_TEXT_SIZE = 16;
constexpr size_t ROW_AFTER_SIZE = 5;

// Thirty-two bytes, so that a row is found by a shift.
struct alignas(32) opcode_row {
    char text[ROW_TEXT_SIZE] = {};
    uint8_t length = 0;
    operand_kind kind = NO_OPERAND;
    char after[ROW_AFTER_SIZE] = {};  // the text after the operand, "),a" and the like
    uint8_t after_length = 0;

    template <size_t N, size_t M = 1>
    constexpr opcode_row(const char (&t)[N], operand_kind k = NO_OPERAND, const char (&a)[M] = "")
        : length(N - 1), kind(k), after_length(M - 1) {
        static_assert(N <= ROW_TEXT_SIZE, "a row's text and its NUL fit its room");
        static_assert(M <= ROW_AFTER_SIZE, "a row's text after the operand fits its room");
        for (size_t i = 0; i + 1 < N; ++i) text[i] = t[i];
        for (size_t i = 0; i + 1 < M; ++i) after[i] = a[i];
    }
};

// Indexed by the opcode byte.
extern const opcode_row UNPREFIXED_ROWS[256];

// A row's whole text and its NUL, 3 to 16 characters, in straight code:
// a branch on the length is taken for some texts whichever way the code is
// laid out, and on this machine a taken branch is a good part of a whole
// text's time. Pairs of overlapping moves of two, four and eight
// characters cover every length; a pair wider than the text moves the
// text's first characters to a scratch place instead, both chosen by masks.
inline void put_whole_row(char* at, const opcode_row& row) {
    char scratch[8];
    const size_t n = row.length + 1u;
    const uintptr_t four_fits = static_cast<uintptr_t>(0) - static_cast<uintptr_t>(n >= 4);
    const uintptr_t eight_fits = static_cast<uintptr_t>(0) - static_cast<uintptr_t>(n >= 8);
    const auto place = [&](uintptr_t fits) {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) & fits) |
                                       (reinterpret_cast<uintptr_t>(scratch) & ~fits));
    };
    char* const four = place(four_fits);
    char* const eight = place(eight_fits);
    const size_t four_end = (n - 4) & four_fits;
    const size_t eight_end = (n - 8) & eight_fits;
    std::memcpy(at, row.text, 2);
    std::memcpy(at + n - 2, row.text + n - 2, 2);
    std::memcpy(four, row.text, 4);
    std::memcpy(four + four_end, row.text + four_end, 4);
    std::memcpy(eight, row.text, 8);
    std::memcpy(eight + eight_end, row.text + eight_end, 8);
}

}  // namespace dir80
