// SPDX-License-Identifier: MIT
// The text of a dispatch rule as users write it (--dispatch ADDR:RULE, and
// "@ ADDR dispatch=RULE" in a control file): where the routine finds its
// table and what its entries are.
#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis_request.h"

namespace dir80_host {

// Parses "ADDR:PLACE,ENTRIES[,COUNT]": PLACE is the pair that holds the
// table when the routine is called (bc, de, hl, ix, iy) or "inline" (the
// table follows the call); ENTRIES is words, offsets (from each offset's
// own address), start-offsets (from the table's start), keyed-words or
// keyed-offsets (a key byte before each; a zero key ends the table), or
// target (the place holds the address the routine jumps to, no table);
// COUNT, the entries of every table (default: as many as look like code).
// Throws usage_error naming flag and the text when it is not one.
dispatch_rule parse_dispatch_rule(const std::string& flag, std::string_view text);

// The rule's own text, as parse_dispatch_rule takes it after the colon.
std::string dispatch_rule_text(const dispatch_rule& rule);

}  // namespace dir80_host
