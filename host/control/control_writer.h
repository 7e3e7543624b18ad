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

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
    // Of one view of a banked program: its bank, which its addresses carry;
    // whether it writes what holds for the whole run (the fixed part does)
    // and the header of a file written from an analysis alone; and the
    // in-line rules that are the run's own (a far call's bytes), left out.
    bank_id bank = NO_BANK;
    bool settings = true;
    bool header = true;
    std::function<bool(const inline_rule&)> skipped_rule = {};
};

std::string write_control_file(const analysis_record& record);

// One line of a control file as the writer places it: after the line of
// the file read at place (phase 0 before it, 1 the line itself, 2 after
// it), in seq order among those.
struct placed_line {
    file_place place;
    int phase;
    size_t seq;
    std::string text;                  // after raw, when there is one
    const std::string_view* raw = nullptr;  // a line of the file read, as it stands
};

// The lines write_control_file joins, for a banked program's views to be
// joined as one file; and joining them.
std::vector<placed_line> control_file_lines(const analysis_record& record);
std::string join(std::vector<placed_line> lines);

// How a file written from an analysis alone begins. Read back, its blocks
// are first checked against the analysis redone without them, which they
// give back exactly (see agrees_with).
constexpr std::string_view ANALYSIS_HEADER = "; Written by dir80 --write-ctl";

// Whether file begins so.
bool written_from_analysis(const control_file& file);

}  // namespace dir80_host
