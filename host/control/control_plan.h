// SPDX-License-Identifier: MIT
// What a control file asks of a run over an image, as SkoolKit reads it:
// its loops carried out, each block running to the next and cut to the
// loaded bytes, each sub-block to the next or its block's end; the
// analysis's roots and declared regions, names for addresses, the comments
// to place and the data statements to lay out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/bank_paths.h"
#include "analysis/code_map.h"
#include "control/control_file.h"
#include "image/memory_image.h"
#include "output/address_loop.h"
#include "output/data_statements.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct control_plan {
    std::vector<uint16_t> entries;            // @ entry and label=*, in the file's order
    std::vector<uint16_t> executed;           // @ executed, in the file's order
    std::vector<inline_rule> inline_rules;    // @ inline, in the file's order
    std::vector<dispatch_rule> dispatch_rules;  // @ dispatch, in the file's order
    std::vector<bank_helper> bank_calls;        // @ bank-call, in the file's order
    std::vector<std::string> execution_maps;  // paths; relative ones from the file's folder
    bool no_guess = false;
    bool data_labels = false;
    // Loaded bytes the file declares, ordered by address: one block from
    // each block or sub-block start, none for i blocks. A w block marked
    // jump-table has code_targets.
    std::vector<declared_block> blocks;
    // The blocks the analysis that wrote the file was given (@ declared),
    // ordered by address; with them the block lines come back as written.
    std::vector<declared_block> recorded_blocks;
    std::vector<symbol> labels;
    std::vector<uint16_t> unnamed;  // label=: no name, not even a made-up one
    std::vector<placed_comment> headings;
    std::vector<placed_comment> line_comments;
    std::vector<data_statement> statements;
    std::vector<uint16_t> line_starts;  // of blocks and sub-blocks, loaded, ascending
    // "FILE:LINE: ..." lines about declarations that cannot all hold as
    // written (overlaps, sub-blocks past their block, blocks outside the
    // image), for the caller to tell once.
    std::vector<std::string> warnings;
};

// Plans file against image. Throws input_error "FILE:LINE: ..." for what
// cannot be carried out: an entry or executed address outside the image, a
// bad in-line rule or @ declared, a loop past its bounds. Labels may name
// any address, as symbol files do, and so may in-line rules, whose
// routines often lie outside the image (a ROM's). Addresses of blocks and
// comments outside the image declare nothing.
control_plan plan_control_file(const control_file& file, const memory_image& image);

// Adds the plan's roots, rules and settings to request, after those of the
// command line; executed holds the addresses of the plan's execution maps.
// The declared blocks are not added (see agrees_with).
void add_to_request(const control_plan& plan, const std::vector<uint16_t>& executed,
                    analysis_request& request);

// Whether map already is what blocks declare: code blocks start
// instructions, word blocks are tables of the map, and the other blocks hold
// bytes that no path took. Declaring such blocks would change nothing.
bool agrees_with(const std::vector<declared_block>& blocks, const code_map& map);

// The blocks an input fixes (a cartridge header) with those a control file
// declares, ordered by address; where they overlap the control file's win.
std::vector<declared_block> with_declared_blocks(const std::vector<declared_block>& fixed,
                                                 const std::vector<declared_block>& declared);

// The kind letter of block for its sub-block statements: B for the data
// kinds, C, S, T or W.
char statement_letter(block_kind kind);

}  // namespace dir80_host
