// The listing: one line per instruction, its address in hexadecimal and the
// module's text, optionally followed by the instruction's references.
#pragma once

#include <string>

#include "address_range.h"
#include "memory_image.h"
#include "module_loader.h"

namespace dir80_host {

struct listing_options {
    bool references = false;  // append code=0x.... and data=0x.... columns
};

// The column at which references start, when the line is shorter.
constexpr size_t REFERENCE_COLUMN = 48;

// Appends to out the listing of every instruction that starts inside range,
// skipping addresses that were not loaded. The module's session must be
// started with callbacks that serve image.
void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out);

}  // namespace dir80_host
