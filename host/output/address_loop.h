// SPDX-License-Identifier: MIT
// The address loop: every line of a listing or of assembler source, in
// address order, linear or laid out by a code map.
#pragma once

#include <string>
#include <vector>

#include "analysis/code_map.h"
#include "image/address_range.h"
#include "image/memory_image.h"
#include "module/module_loader.h"
#include "output/data_statements.h"
#include "output/line_writer.h"
#include "output/listing_writer.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// What a comment of the user's is to its block: its title, a paragraph of
// its description, a register on entry, a comment above a line or at its
// end, or the comment of the instructions of a sub-block.
enum class comment_kind : uint8_t { comment, title, description, registers, end, instructions };

// A comment of the user's, shown before the first line at or after its
// address; its text may hold line breaks. A closing comment ends a block:
// it is shown at the end too, when the lines stop right before its
// address. An instruction comment covers span bytes (shown beside them on
// the page), and with each_line stands before every line of them.
struct placed_comment {
    uint32_t address;
    std::string text;
    bool closing = false;
    comment_kind kind = comment_kind::comment;
    uint32_t span = 0;
    bool each_line = false;
};

// What decides the lines beyond the bytes: which bytes are code, and the
// labels to place, ordered by address (at one address in the order given).
// Headings stand above a line's labels, line comments between the labels
// and the line; both are ordered by address too. The user's comments,
// statements and starts are the control plan's own, not copies; null for
// none.
struct code_layout {
    const code_map* map;
    std::vector<symbol> labels;
    // For the first label line at an address, ordered by address.
    std::vector<address_note> label_comments = {};
    const std::vector<placed_comment>* headings = nullptr;
    const std::vector<placed_comment>* line_comments = nullptr;
    // Data the user declared text (quoted wherever it is printable) or
    // zeros (runs of one value in one ds line), ordered by address.
    std::vector<declared_block> styled_blocks = {};
    // Data statements the user laid out, and the starts of the user's
    // blocks and sub-blocks, where data lines break; both by address.
    const std::vector<data_statement>* statements = nullptr;
    const std::vector<uint16_t>* line_starts = nullptr;
};

// The longest comment line, "; " included; longer comments are split at
// blanks where they can be.
constexpr size_t COMMENT_WIDTH = 79;

// text cut into lines of at most width - 2 characters.
std::vector<std::string> wrapped_comment(std::string_view text, size_t width = COMMENT_WIDTH);

// Hands writer the lines for every loaded address in range. Without layout
// every address is decoded in turn, from one instruction's end to the next;
// with it, instruction starts are decoded, the other bytes are data, and
// each label stands before its address's line where one begins there. The
// module's session must be started with callbacks that serve image.
void write_lines(const module_api& module, const memory_image& image, const address_range& range,
                 const code_layout* layout, line_writer& writer);

// Appends to out the linear listing of range: one line per instruction,
// its address in hexadecimal and the module's text; with a drain, streamed
// to it as listing_writer says.
void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out, const text_sink* drain = nullptr);

}  // namespace dir80_host
