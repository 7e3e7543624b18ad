// SPDX-License-Identifier: MIT
// What every input loader promises, whatever bytes it is given: it loads
// them into the 64 KiB image with its known blocks inside it, or it refuses
// them with one input_error line that names the file (and the line, for a
// file of lines); a warning or a note is one line that names the file too.
// Anything else (another exception, a crash, a sanitizer report) aborts the
// fuzz run.
#pragma once

#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/message_checks.h"
#include "inputs/input_request.h"
#include "inputs/loaded_program.h"
#include "warnings.h"

namespace dir80_fuzz {

inline void check_program(const dir80_host::loaded_program& program) {
    for (const dir80_host::named_entry& entry : program.entries) {
        if (entry.label.size() > 64) broken("an entry label too long: " + entry.label);
    }
    for (const dir80_host::known_block& block : program.blocks) {
        if (block.length == 0 || block.first + block.length > dir80_host::memory_image::SIZE) {
            broken("a known block outside the image");
        }
    }
}

// Runs load(content, request, program) under the checks.
template <typename Loader>
void check_loader(Loader load, std::string_view content, const dir80_host::input_request& request) {
    dir80_host::loaded_program program;
    std::ostringstream warnings;
    dir80_host::warning_stream() = &warnings;
    try {
        load(content, request, program);
        check_program(program);
        for (const std::string& note : program.notes) check_file_message(note, request.file);
        std::istringstream lines(warnings.str());
        for (std::string line; std::getline(lines, line);) {
            check_file_message(line, "dir80: warning: " + request.file);
        }
    } catch (const dir80_host::input_error& e) {
        check_file_message(e.what(), request.file);
    } catch (const std::exception& e) {
        broken(std::string("an exception other than input_error: ") + e.what());
    }
}

}  // namespace dir80_fuzz
