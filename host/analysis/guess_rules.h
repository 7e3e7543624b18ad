// SPDX-License-Identifier: MIT
// The rules by which the analysis guesses code that no path reaches: each
// guessed instruction records the rule that made it, so that a listing can
// say why and a run can count what each rule found.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dir80_host {

enum class guess_rule : uint8_t {
    none,             // not a guess
    address_table,    // words that a computed jump or return went through
    register_target,  // a pair loaded with the address and jumped through
    pushed_return,    // an address pushed and left for a ret
    jump_row,         // a row of jp nn, or of equal stubs ending in one
    dispatch,         // a table handed to a routine that jumps through it
    offset_table,     // bytes that are offsets to code, or keys and offsets
    stored_address,   // an address stored in memory and later jumped through
    machine_vector,   // a restart or the NMI of a ROM at 0x0000
    im2_vector,       // the handler an IM 2 table set up by the code points at
    data_pointer,     // words in data that point where unreached code starts
};

constexpr size_t GUESS_RULES = 11;

// The rule's name in notes and counts ("address table", "jump table").
const char* name_of(guess_rule rule);

// Every rule but none, in the order counts are told.
constexpr std::array<guess_rule, GUESS_RULES - 1> ALL_GUESS_RULES = {
    guess_rule::address_table,  guess_rule::register_target, guess_rule::pushed_return,
    guess_rule::jump_row,       guess_rule::dispatch,        guess_rule::offset_table,
    guess_rule::stored_address, guess_rule::machine_vector,  guess_rule::im2_vector,
    guess_rule::data_pointer,
};

}  // namespace dir80_host
