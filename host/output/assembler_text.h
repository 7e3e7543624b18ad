// SPDX-License-Identifier: MIT
// Instruction lines of assembler source: the module's text where pasmo and
// z80asm both assemble it back into exactly the instruction's bytes, and
// otherwise nothing, so that the bytes go into the source as db.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dir80_host {

// text is the module's line for the length bytes at address, rendered
// without byte column; restart_parameters tells whether the module decodes
// the parameters of restarts 0x08, 0x10 and 0x28. The result differs from
// text in two places: an index operand without displacement gets "+0x00"
// (z80asm drops the byte otherwise), and the braced symbol note of a
// register-pair load becomes the operand.
std::optional<std::string> assembler_text(std::string_view text, const uint8_t* bytes,
                                          size_t length, uint16_t address, bool restart_parameters);

}  // namespace dir80_host
