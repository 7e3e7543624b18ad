// SPDX-License-Identifier: MIT
// What the module promises a host about one call, checked against what the
// call did: the line and the buffer around it, the length, the reads the
// module made and the names it printed. Each check returns an empty text
// when the promise holds, or says what broke it. Shared by the hostile-host
// tests and the fuzz target.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/hostile_host.h"

namespace test_support {

// The buffer handed to the module: twice the bound, so that a write past
// the bound lands in the buffer and is seen.
constexpr size_t LINE_BUFFER = 1024;
// Every line with its NUL fits in this many characters.
constexpr size_t LINE_LIMIT = 512;
// Preset in the result integers; a failed call must leave it there.
constexpr int32_t UNTOUCHED = -0x5a5a5a5b;

struct disassembly {
    uint32_t address = 0;
    int result = 0;
    int32_t length = UNTOUCHED;
    char canary = 0;
    std::array<char, LINE_BUFFER> buffer{};
    std::vector<hostile_host::read_record> reads;
    std::vector<std::string> names;

    // The text up to the first NUL (the whole buffer if there is none).
    std::string line() const;
};

// Calls vodis_disassemble with a buffer filled with canary and a preset
// length, and keeps the host's logs of the call.
disassembly disassemble_logged(hostile_host& host, uint32_t address, char canary);

// The addresses that the instruction at start reads only for its comment:
// the byte behind ld a,(nn), the word behind ld hl,(nn) and the ED loads
// ld rr,(nn), with or without an index prefix.
std::vector<uint16_t> comment_addresses(const std::array<uint8_t, 65536>& image, uint16_t start);

// byte_column: whether the op option was on for the call.
std::string check_disassembly(const hostile_host& host, const disassembly& d, bool byte_column);

// The same call made twice, with the same memory, symbols and options.
std::string check_same_answer(const disassembly& first, const disassembly& second);

struct reference {
    uint32_t address = 0;
    int result = 0;
    int32_t target = UNTOUCHED;
    std::vector<hostile_host::read_record> reads;
};

using reference_entry = int(DIR80_CALL*)(uint32_t, int32_t*);

// Calls vodis_ref_code or vodis_ref_data with a preset target.
reference query_logged(hostile_host& host, reference_entry entry, uint32_t address);
std::string check_reference(const reference& r);
std::string check_same_answer(const reference& first, const reference& second);

}  // namespace test_support
