// SPDX-License-Identifier: MIT
// What one analysis of a project found, read by every writer: which bytes
// are code, the labels made for them, the blocks the analysis was given and
// what the emulated runs saw.
#pragma once

#include <optional>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/code_map.h"
#include "emulation/program_emulation.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct analysis_result {
    // None for a plain linear listing, which decodes every address in turn.
    std::optional<code_map> map;
    bool traced = false;  // the map follows roots or a control file; else a sweep
    symbol_table labels;  // the names the analysis made up
    std::vector<declared_block> declared;  // the control file's blocks it was given
    std::optional<emulation_findings> emulated;
};

}  // namespace dir80_host
