// SPDX-License-Identifier: MIT
// Label files that dir80 writes (--write-symbols): one "name: equ 0x4000"
// line per label, the form that pasmo and z80asm include as source and that
// every reader of symbol_file.h takes back.
#pragma once

#include <string>
#include <vector>

#include "image/banked_image.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// The lines for labels, in their order. A name that the assemblers would not
// take is written all the same, for dir80 to read back, with a comment.
std::string symbol_file_text(const std::vector<symbol>& labels);

// The lines for labels of a switched bank: "03:8123 name", which dir80 and
// the emulators that read WLA DX's symbol files take back.
std::string banked_symbol_lines(bank_id bank, const std::vector<symbol>& labels);

}  // namespace dir80_host
