// SPDX-License-Identifier: MIT
// The steps a project takes for each image it analyses, shared by a plain
// project and each view of a banked one: the inputs' fixed blocks and the
// platform's rules for the request, the control file's blocks weighed
// against the analysis, and the layout the writers are given.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/code_map.h"
#include "control/control_plan.h"
#include "image/memory_image.h"
#include "inputs/loaded_program.h"
#include "output/address_loop.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// The bytes a format fixes (a cartridge header) in bank's view, as
// declared blocks.
std::vector<declared_block> known_blocks(const loaded_program& program, bank_id bank = NO_BANK);

// The BIOS's routines that take in-line data after the restart or call
// that reaches them, for the platform.
std::vector<inline_rule> platform_inline_rules(program_system system);

// The executed addresses of the maps that lie in the image; a count of the
// others goes to the messages.
std::vector<uint16_t> executed_addresses(const std::vector<std::string>& maps,
                                         const memory_image& image, std::ostream& messages);

// The analysis of request, and of the plan's declared blocks where they
// say otherwise: blocks that agree with what the analysis finds alone
// change nothing, so that a control file written from an analysis gives it
// back as it was. from_analysis: the file was written so. used receives
// the blocks the analysis was given.
code_map trace_with_plan(const std::function<code_map(const analysis_request&)>& trace,
                         analysis_request request, const control_plan* plan, bool from_analysis,
                         std::vector<declared_block>* used);

// The plan's "label=" addresses keep no name, not even a made-up one.
symbol_table without_unnamed(symbol_table labels, const control_plan* plan);

// What the writers are given beside the image: the map, the labels, and
// the plan's comments and styled blocks. The page links its references
// itself; label_references: its label lines say who refers to them.
code_layout layout_of(const code_map& map, const std::vector<symbol>& labels,
                      const control_plan* plan, bool label_references);

}  // namespace dir80_host
