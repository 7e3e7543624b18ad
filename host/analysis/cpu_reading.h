// SPDX-License-Identifier: MIT
// How the processor reads the few encodings where the module's text says
// something else: prefixes the processor drops, the index halves, the
// indexed bit forms that also write a register, the undocumented shift, and
// the ED forms the module lists as data or names otherwise. The module's
// text stays as it is; the listing adds this reading to the line, and the
// tracer decodes where the processor fetches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "image/memory_image.h"

namespace dir80_host {

// True when bytes[0] is a DD or FD prefix that the processor drops because
// another DD, FD or ED follows it: it fetches the next byte as a new
// instruction. available counts the bytes that can be read from bytes.
bool prefix_ignored(const uint8_t* bytes, size_t available);

// The processor's reading of the length bytes the module decoded as one
// instruction ("inc ixh", "sll b", "in f,(c)"), or empty where the module's
// text already says what the processor does. Not for an ignored prefix.
std::string cpu_text(const uint8_t* bytes, size_t length);

// Where a jump, call, relative jump, djnz or restart behind a DD or FD
// prefix goes: the processor ignores the prefix there, but the module
// reports no code reference for such a form. length is the module's.
std::optional<uint16_t> prefixed_branch_target(const uint8_t* bytes, size_t length,
                                               uint16_t address);

// The same, for the loaded bytes of image at address (wrapping past 0xffff).
bool prefix_ignored_at(const memory_image& image, uint16_t address);
std::string cpu_text_at(const memory_image& image, uint16_t address, uint32_t length);
std::optional<uint16_t> prefixed_branch_target_at(const memory_image& image, uint16_t address,
                                                  uint32_t length);

}  // namespace dir80_host
