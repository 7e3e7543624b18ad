// The command line: what to load, what to list and how, parsed with CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "address_range.h"
#include "input_files.h"
#include "listing.h"

namespace dir80_host {

struct settings {
    std::vector<input_source> inputs;
    input_format format = input_format::automatic;
    uint32_t origin = 0;
    std::vector<std::string> symbol_files;
    uint32_t symbol_reach = 0;
    std::string module_path;     // empty: the module beside the program
    std::string module_options;  // for vodis_options; empty: none
    range_request range;
    std::vector<uint32_t> entries;    // trace from these; none: a linear listing
    bool data_labels = false;         // label what register-pair loads load
    bool assembly = false;            // assembler source instead of a listing
    bool restart_parameters = false;  // the option words leave mtx on
    listing_options listing;
    std::string output_file;  // empty: standard output
};

struct command_line {
    std::optional<settings> run;  // nothing when the run ends here
    int exit_status = 0;          // when it does
};

// Parses the arguments. Help and version are printed here, as are errors
// that the parser itself finds; a value it cannot take throws usage_error.
command_line parse_command_line(int argc, const char* const* argv);

}  // namespace dir80_host
