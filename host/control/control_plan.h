// SPDX-License-Identifier: MIT
// What a control file asks of a run, once its addresses are checked against
// the image: the analysis's roots and declared regions, names for addresses,
// and the comments to place in the listing and the source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/code_map.h"
#include "image/memory_image.h"
#include "output/address_loop.h"
#include "control/control_file.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct control_plan {
    control_file source;                      // the file as read, for its comments
    std::vector<uint16_t> entries;            // @ entry, in the file's order
    std::vector<uint16_t> executed;           // @ executed, in the file's order
    std::vector<inline_rule> inline_rules;    // @ inline, in the file's order
    std::vector<dispatch_rule> dispatch_rules;  // @ dispatch, in the file's order
    std::vector<std::string> execution_maps;  // paths; relative ones from the file's folder
    bool no_guess = false;
    bool data_labels = false;
    // Loaded bytes the file declares, ordered by address: one block from
    // each block or sub-block start, none for i blocks.
    std::vector<declared_block> blocks;
    // The blocks the analysis that wrote the file was given (@ declared),
    // ordered by address; with them the block lines come back as written.
    std::vector<declared_block> recorded_blocks;
    std::vector<symbol> labels;
    std::vector<placed_comment> headings;
    std::vector<placed_comment> line_comments;
};

// Checks every address of file that must be loaded (blocks, sub-blocks,
// comments, entries, executed addresses) and throws input_error
// "FILE:LINE: ..." for the first that is not. Labels may name any address,
// as symbol files do, and so may in-line rules, whose routines often lie
// outside the image (a ROM's). A bad in-line rule is refused the same way.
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

}  // namespace dir80_host
