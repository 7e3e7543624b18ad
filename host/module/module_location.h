// SPDX-License-Identifier: MIT
// Where dir80 finds the module when no --module names one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dir80_host {

// The folders to look in, in order, without repeats: the program's own
// folder, the library folder of the installed layout (installed_libdir,
// relative to the program's folder, as ../lib/x86_64-linux-gnu), and the
// build tree's library folder (build_libdir, as ../lib).
std::vector<std::filesystem::path> module_folders(const std::filesystem::path& program_folder,
                                                  const std::string& installed_libdir,
                                                  const std::string& build_libdir);

// The module file in the first of folders that holds it. Throws input_error
// naming every folder looked in, and --module, when none does.
std::string find_module(const std::vector<std::filesystem::path>& folders,
                        const std::string& file_name);

// find_module over the folders of this program, found from argv0 (or from
// the system where it can say), as the build laid them out.
std::string find_module_for_program(const char* argv0);

// The module that --module names, or else the one find_module_for_program
// finds.
std::string module_to_load(const std::string& module_option, const char* argv0);

}  // namespace dir80_host
