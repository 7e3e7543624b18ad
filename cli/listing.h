// The address loop: every line of a listing or of assembler source, in
// address order, linear or laid out by a code map.
#pragma once

#include <string>
#include <vector>

#include "address_range.h"
#include "code_map.h"
#include "line_writer.h"
#include "listing_lines.h"
#include "memory_image.h"
#include "module_loader.h"
#include "symbol_table.h"

namespace dir80_host {

// What decides the lines beyond the bytes: which bytes are code, and the
// labels to place, ordered by address (at one address in the order given).
struct code_layout {
    const code_map* map;
    std::vector<symbol> labels;
};

// Hands writer the lines for every loaded address in range. Without layout
// every address is decoded in turn, from one instruction's end to the next;
// with it, instruction starts are decoded, the other bytes are data, and
// each label stands before its address's line where one begins there. The
// module's session must be started with callbacks that serve image.
void write_lines(const module_api& module, const memory_image& image, const address_range& range,
                 const code_layout* layout, line_writer& writer);

// Appends to out the linear listing of range: one line per instruction,
// its address in hexadecimal and the module's text.
void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out);

}  // namespace dir80_host
