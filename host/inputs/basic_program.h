// SPDX-License-Identifier: MIT
// What a Spectrum BASIC loader says about the machine code it runs: the
// addresses its USR calls go to, and where its LOAD ... CODE statements put
// the files they load. A number is taken as BASIC stores it after its
// digits, in the five hidden bytes that the interpreter reads (the digits
// shown may say something else).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dir80_host {

// One LOAD statement that loads a CODE file (or SCREEN$, CODE 16384).
struct basic_code_load {
    std::optional<std::string> name;  // the file asked for; none: any (LOAD "" or a variable)
    std::optional<uint16_t> address;  // none: the header's
};

struct basic_facts {
    std::vector<uint16_t> usr;                // in program order, each once
    std::vector<basic_code_load> code_loads;  // in program order
};

// Reads the lines of a BASIC program (number, length, text ending in ENTER)
// from its bytes, without its variables. Damaged lines end the reading;
// what was read before stands.
basic_facts read_basic_program(const uint8_t* bytes, size_t length);

// The value of a number's five hidden bytes: the small-integer form or
// the floating-point form (exponent, then a four-byte mantissa whose top
// bit is the sign).
double basic_number_value(const uint8_t* five);

// Whether a LOAD name (as written, at most ten characters) finds a header
// of raw_name (ten bytes, padded with blanks), as the ROM compares them.
bool basic_name_matches(const std::string& asked, const std::string& raw_name);

}  // namespace dir80_host
