// SPDX-License-Identifier: MIT
// Everything a front end tells a project before it loads anything: what to
// read, how the module is to render, what the analysis and the emulation
// may use, and which outputs the run will ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/bank_paths.h"
#include "emulation/machine_kind.h"
#include "emulation/program_emulation.h"
#include "image/address_range.h"
#include "inputs/input_registry.h"
#include "inputs/snapshot_writer.h"
#include "output/listing_writer.h"

namespace dir80_host {

struct module_settings {
    std::string path;          // --module; empty: the one beside the program
    std::string program_path;  // where the program runs from, to find the module
    std::string options;       // option words for vodis_options; empty: none
};

struct analysis_settings {
    std::vector<uint32_t> entries;          // trace from these; none: the inputs' own
    bool linear = false;                    // no tracing from the inputs' entries
    bool entry_symbols = false;             // trace from the functions symbol files name
    std::vector<inline_rule> inline_rules;  // in the order given
    std::vector<dispatch_rule> dispatch_rules;  // in the order given
    // Of a program with banks: --entry BANK:ADDR, and the routines the
    // user says switch banks (--bank-call).
    std::vector<std::pair<bank_id, uint16_t>> bank_entries;
    std::vector<bank_helper> bank_calls;
    std::vector<std::string> execution_maps;
    bool guess = true;        // address tables, pushed addresses, jump rows
    bool data_labels = false;  // label what register-pair loads load
};

struct emulation_settings {
    bool emulate = false;
    std::optional<machine_kind> machine;  // none: the input's own
    uint64_t tstates = DEFAULT_EMULATION_TSTATES;
    bool tstates_given = false;  // --emulate-for, which bounds loading too
    std::vector<address_range> read_only;
    // --load, --no-load: run a tape through its own loaders on the machine;
    // none: when a ROM is there to run them.
    std::optional<bool> load_tapes;
    std::string recording;  // --rzx: an input recording to play back; empty: none
    std::string console_input;  // a CP/M program's console input
    bool show_console = false;  // a CP/M program's console output to the messages
};

// The one text a run writes first: a listing, assembler source or a page.
enum class output_form : uint8_t { listing, source, page };

struct output_settings {
    output_form form = output_form::listing;
    range_request range;
    listing_options listing;        // the byte column follows the module options
    bool cross_references = true;   // label lines say who refers to them
    std::string page_title;         // what the page names itself by
    std::string main_file;          // -o: where the text goes; empty: standard output
    // What else the run will ask for: some are refused up front without the
    // analysis they need.
    bool control_file = false;
    bool symbol_file = false;
    bool execution_map = false;
    std::optional<snapshot_format> snapshot;  // --write-snapshot's format; none: no snapshot
    std::string snapshot_file;                // and its file, for messages
};

struct project_settings {
    std::vector<input_source> inputs;
    int cpm_version = 2;  // the CP/M a CP/M program runs on: 2 (2.2) or 3 (3.1)
    input_options input;
    std::vector<std::string> symbol_files;
    uint32_t symbol_reach = 0;
    std::string control_file;  // empty: none
    module_settings module;
    analysis_settings analysis;
    emulation_settings emulation;
    output_settings output;
};

}  // namespace dir80_host
