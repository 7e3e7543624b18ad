// SPDX-License-Identifier: MIT
// The command line: what to load, what to list and how, parsed with CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "emulation/machine_kind.h"
#include "emulation/program_emulation.h"
#include "image/address_range.h"
#include "inputs/input_registry.h"
#include "output/address_loop.h"

namespace dir80_host {

struct settings {
    std::vector<input_source> inputs;
    input_format format = input_format::automatic;
    uint32_t origin = 0;
    bool origin_given = false;  // --origin: standard input may then be binary
    std::vector<std::string> symbol_files;
    uint32_t symbol_reach = 0;
    std::string module_path;     // empty: the module beside the program
    std::string module_options;  // for vodis_options; empty: none
    range_request range;
    std::vector<uint32_t> entries;    // trace from these; none: a linear listing
    bool data_labels = false;         // label what register-pair loads load
    std::vector<inline_rule> inline_rules;     // --inline, in the order given
    std::vector<std::string> execution_maps;   // files of executed addresses
    bool guess = true;                         // address tables, pushed addresses
    bool cross_references = true;              // label lines say who refers to them
    bool assembly = false;            // assembler source instead of a listing
    bool restart_parameters = false;  // the option words leave mtx on
    listing_options listing;
    bool emulate = false;                 // add what the emulator runs to the trace
    std::optional<machine_kind> machine;  // --machine; none: the input's own
    uint64_t emulate_for = DEFAULT_EMULATION_TSTATES;  // all runs together
    std::vector<address_range> read_only;  // --read-only: emulated writes go nowhere
    std::string execution_map_output;     // --write-execution-map; empty: none
    std::string output_file;  // empty: standard output
    std::string html_file;    // a browsable page instead of a listing; empty: none
    std::string rom_file;              // --rom: at 0x0000; empty: none
    std::optional<uint32_t> page;      // --page: the RAM bank at 0xc000
    std::vector<uint32_t> tape_blocks;  // --tape-block; empty: every CODE file
    bool list_blocks = false;          // list the tapes' blocks instead
    bool linear = false;               // no tracing from the inputs' entries
    std::string symbols_output;        // --write-symbols; empty: none
    std::string control_file;  // a control file to read; empty: none
    std::string control_output;  // where to write the analysis as a control file; empty: nowhere
    bool show_version = false;  // report the version and the module, and stop
};

struct command_line {
    std::optional<settings> run;  // nothing when the run ends here
    int exit_status = 0;          // when it does
};

// Parses the arguments. Help and version are printed here, as are errors
// that the parser itself finds; a value it cannot take throws usage_error.
command_line parse_command_line(int argc, const char* const* argv);

}  // namespace dir80_host
