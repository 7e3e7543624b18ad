// SPDX-License-Identifier: MIT
// Writes an analysis as a control file that both dir80 and SkoolKit read.
// A file the run read comes back line for line, in its order, with what
// the analysis found where it said nothing (code and tables in its i
// blocks, in-line data as B sub-blocks, names, dir80's settings) placed
// among its lines. Without one, every loaded byte gets a block: code as c
// blocks, data as b, runs of one value as s, address tables as w marked
// jump-table, each region after a gap with @ org, the first with @ start,
// and an i block where the image ends; sna2skool and skool2asm rebuild
// the image from it. Read back with --ctl, it gives the same analysis.
#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis_request.h"
#include "analysis/code_map.h"
#include "control/control_file.h"
#include "control/control_plan.h"
#include "image/memory_image.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct analysis_record {
    const analysis_request& request;              // the command line's and the control file's
    const std::vector<declared_block>& declared;  // the blocks the analysis was given
    const code_map& map;
    const memory_image& image;
    const symbol_table& user;    // every symbol of the user's, the control file's included
    const symbol_table& labels;  // the labels the run made
    const control_plan* read;    // the plan of the control file the run read, or none
    const control_file* file;    // that file, or none
};

std::string write_control_file(const analysis_record& record);

// How a file written from an analysis alone begins. Read back, its blocks
// are first checked against the analysis redone without them, which they
// give back exactly (see agrees_with).
constexpr std::string_view ANALYSIS_HEADER = "; Written by dir80 --write-ctl";

// Whether file begins so.
bool written_from_analysis(const control_file& file);

}  // namespace dir80_host
