// SPDX-License-Identifier: MIT
// Writes an analysis as a control file: dir80's settings and roots, a block
// for each run of code, data and address table, every name, and the comments
// of the control file the run read. Read back with --ctl, it gives the same
// analysis, and so the same listing and source.
#pragma once

#include <string>

#include "analysis/analysis_request.h"
#include "analysis/code_map.h"
#include "image/memory_image.h"
#include "control/control_plan.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct analysis_record {
    const analysis_request& request;              // the command line's and the control file's
    const std::vector<declared_block>& declared;  // the blocks the analysis was given
    const code_map& map;
    const memory_image& image;
    const symbol_table& user;    // every symbol of the user's, the control file's included
    const symbol_table& labels;  // the labels the run made
    const control_plan* read;    // the control file the run read, or none
};

std::string write_control_file(const analysis_record& record);

}  // namespace dir80_host
