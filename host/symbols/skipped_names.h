// SPDX-License-Identifier: MIT
// Symbols the output leaves out because of their names: in a listing those
// starting with "$", which the module never prints; in source those that
// the assemblers would not take. The user hears of them once, on standard
// error, rather than finding names missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "symbols/assembler_names.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// The names of symbols a listing does not show.
std::vector<std::string> names_a_listing_hides(const symbol_table& symbols);

// The names source leaves out as no assembler name (not those left out as
// second definitions).
std::vector<std::string> names_source_leaves_out(const std::vector<left_out_symbol>& left_out);

// "N symbols are WHY: a, b, c and M more", with at most a terminal line of
// names; empty when names is.
std::string skipped_names_message(const std::vector<std::string>& names, std::string_view why);

}  // namespace dir80_host
