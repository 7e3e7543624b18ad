// SPDX-License-Identifier: MIT
// The length field of a sub-block directive, "LENGTH[,SUBLENGTHS]": how
// long the sub-block is, and how its statements are cut and their numbers
// written. "B 24580,12,1:c2,3" is a 12-byte sub-block of one statement of a
// byte and two characters, then statements of three bytes; "2*6" repeats a
// sublength six times; letters before a number give its base (b c d h m n;
// in B sublengths c marks text, in T sublengths n marks bytes; T and B are
// the older spelling of those two).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/data_statements.h"

namespace dir80_host {

// One colon-separated piece of a sublength: a count with its letters. An
// S sublength's piece after the colon is the fill's value or its base.
struct length_part {
    std::optional<uint32_t> count;
    std::string letters;  // as written, "hb" for two operand bases
};

// One sublength: its pieces, repeated (the "*N") as often as asked.
struct length_group {
    std::vector<length_part> parts;
    uint32_t repeat = 1;
};

struct sub_block_lengths {
    std::optional<uint32_t> length;  // none: up to the next sub-block
    std::string letters;             // the main length's bases: the default
    std::vector<length_group> groups;
    bool range = false;  // written as ADDR-END
};

// Parses the field after the address and comma ("12,3", ",,1,2", "b" ...).
// Returns a message for a malformed field.
std::optional<std::string> parse_sub_block_lengths(std::string_view field,
                                                    sub_block_lengths& lengths);

// The statements of length bytes from address of a sub-block of kind
// (B, T, S, W or C; 'B' for g and u), cut as lengths asks: none when it
// asks for no sublength, and the last sublength again for the rest.
std::vector<data_statement> statements_of(const sub_block_lengths& lengths, char kind,
                                          uint32_t address, uint32_t length);

// The base a letter names (b c d h m n), if it names one.
std::optional<number_base> base_of_letter(char letter);

}  // namespace dir80_host
