// SPDX-License-Identifier: MIT
// Routines that switch banks for their callers: a far call (map the bank a
// register holds, call the address a pair holds, map the old bank back), a
// far call whose bank and address follow the call as in-line bytes, and a
// switch (map the bank a register holds into a slot and return). Each is
// recognised from the routine's own run, as dispatch routines are, or
// given by the user's rule (--bank-call ADDR:FORM, @ ADDR bank-call=FORM),
// and applied at every call to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/bank_paths.h"
#include "analysis/code_map.h"
#include "image/banked_image.h"
#include "image/memory_image.h"

namespace dir80_host {

// The in-line bytes a call to helper takes: 3 for the in-line forms.
uint32_t inline_bytes_of(const bank_helper& helper);

// FORM: "REG,PAIR" (a,hl), "inline", "inline-word" or "REG@ADDR" (a@0xa000:
// a switch into the slot holding ADDR). Nothing where form is no such
// text; error then says why.
std::optional<bank_helper> parse_bank_call_form(std::string_view form, std::string& error);

// "[BANK:]ADDR:FORM" as --bank-call takes it. Throws usage_error naming
// flag and the text.
bank_helper parse_bank_call(const std::string& flag, const std::string& text);

// The FORM text of helper, as parse_bank_call_form reads it back.
std::string bank_call_form_text(const bank_helper& helper);

// The routine at address of map, decoded there, if its straight run
// (through jumps, up to a return) stores a register that still holds what
// it held on entry to one of switching's registers and then jumps through
// a pair that still holds its entry value (jp (hl), (ix), (iy), or a call
// to such a jump): a far call; or stores so and returns: a switch.
std::optional<bank_helper> recognise_bank_helper(const code_map& map, const memory_image& image,
                                                 uint16_t address, const bank_switching& switching);

}  // namespace dir80_host
