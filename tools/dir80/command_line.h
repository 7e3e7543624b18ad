// SPDX-License-Identifier: MIT
// The command line: what to load, what to list and how, parsed with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "project/project_settings.h"

namespace dir80_host {

// The command line: the project's settings and where its outputs go.
struct settings {
    project_settings project;
    std::string output_file;           // the listing or source; empty: standard output
    std::string html_file;             // the page instead; empty: none
    std::string control_output;        // --write-ctl; empty: none
    std::string symbols_output;        // --write-symbols; empty: none
    std::string execution_map_output;  // --write-execution-map; empty: none
    std::string snapshot_output;       // --write-snapshot; empty: none
    bool list_blocks = false;          // list the tapes' blocks instead
    bool show_version = false;         // report the version and the module, and stop
};

struct command_line {
    std::optional<settings> run;  // nothing when the run ends here
    int exit_status = 0;          // when it does
};

// Parses the arguments. Help and version are printed here, as are errors
// that the parser itself finds; a value it cannot take throws usage_error.
command_line parse_command_line(int argc, const char* const* argv);

}  // namespace dir80_host
