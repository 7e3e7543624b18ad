// SPDX-License-Identifier: MIT
// Changes a front end makes to a control file, the one record of the
// user's decisions: each changes the directives it must and places what it
// adds where the file's own lines about that address stand, so that the
// file keeps its order and every line it held. An edit the file cannot
// take throws usage_error with one line and leaves the file as it was.
// Addresses are checked against the image by the caller.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/analysis_request.h"
#include "control/control_file.h"

namespace dir80_host {

// Names address, replacing the name it had; a name given to another
// address is refused, as are names with blanks or control characters.
void name_label(control_file& file, uint16_t address, const std::string& name);

// Declares the length bytes from first of kind: blocks that start inside
// take the kind and keep their comments, and the bytes after the region
// keep the kind they had (none: an i block, which leaves them to the
// analysis).
void declare_block(control_file& file, uint16_t first, uint32_t length, block_kind kind);

// The comment beside the instruction or data line at address, replacing
// the one it had. An address in no block gets an i block of its own; one
// inside a sub-block starts a sub-block of that kind.
void set_comment(control_file& file, uint16_t address, const std::string& text);

// "@ ADDR entry", once.
void add_entry(control_file& file, uint16_t address);

// "@ ADDR inline=RULE" for the rule's routine, replacing a rule it had.
void add_inline_rule(control_file& file, const inline_rule& rule);

// "@ ADDR dispatch=RULE" for the rule's routine, replacing a rule it had.
void add_dispatch_rule(control_file& file, const dispatch_rule& rule);

}  // namespace dir80_host
