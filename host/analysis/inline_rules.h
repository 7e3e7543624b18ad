// SPDX-License-Identifier: MIT
// In-line data after calls and restarts: the rule text users write
// (--inline ADDR:RULE), and how far a rule reaches over the image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_request.h"
#include "image/memory_image.h"

namespace dir80_host {

// Parses "ADDR:RULE", RULE being a count (1 to 65535), until=BYTE, nul, bit7
// or word. Throws usage_error naming flag and the text when it is not one.
inline_rule parse_inline_rule(const std::string& flag, std::string_view text);

// The rule's own text, as parse_inline_rule takes it after the colon.
std::string inline_rule_text(const inline_rule& rule);

struct inline_extent {
    uint32_t length;  // bytes that belong to the data and are loaded
    bool complete;    // false: the data runs off the image at first + length
};

// The length of a count or word rule's data; nothing for the rules that end
// at a byte, for which ends_inline_data tells the last byte.
std::optional<uint32_t> fixed_inline_length(const inline_rule& rule);
bool ends_inline_data(const inline_rule& rule, uint8_t byte);

// How many bytes from first on the rule's data covers. Data never wraps
// past 0xffff: the top of the address space ends it as unloaded bytes do.
inline_extent measure_inline(const inline_rule& rule, const memory_image& image, uint32_t first);

}  // namespace dir80_host
