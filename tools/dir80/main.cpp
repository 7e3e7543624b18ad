// SPDX-License-Identifier: MIT
// dir80: the command line made into a project's settings, the project
// loaded, analysed and written, and every output written at once. Every
// failure ends the run before anything is written.
#include <malloc.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "errors.h"
#include "output/output_file.h"
#include "project/project.h"
#include "version_report.h"

namespace {

using namespace dir80_host;

int run(settings run_settings, const char* argv0) {
    run_settings.project.module.program_path = argv0;
    // Not taken apart at the end: its memory goes back with the process at
    // once, where freeing its many parts one by one costs a good part of a
    // run with a large control file. Held by a static, so that leak
    // checkers see it still in use; a later run in the same process (the
    // pipeline fuzzer's) frees the one before.
    static project* lasting = nullptr;
    delete lasting;
    lasting = nullptr;
    lasting = new project(run_settings.project, std::cerr);
    project& disassembly = *lasting;
    if (run_settings.list_blocks) {
        write_output(disassembly.tape_blocks_text(), run_settings.output_file);
        return 0;
    }
    disassembly.load();
    disassembly.analyse();
    const bool page = !run_settings.html_file.empty();
    std::vector<output_file> outputs;
    // Made while it is written, so that a long listing is never held whole.
    outputs.push_back({page ? run_settings.html_file : run_settings.output_file, {},
                       [&](const text_sink& sink) { disassembly.write_main_text(sink); }});
    // A program with banks: one source per bank beside it.
    for (auto& [file, text] : disassembly.source_files()) outputs.push_back({file, std::move(text)});
    if (!run_settings.control_output.empty()) {
        outputs.push_back({run_settings.control_output, disassembly.control_file_text()});
    }
    if (!run_settings.symbols_output.empty()) {
        outputs.push_back({run_settings.symbols_output, disassembly.symbol_file_text()});
    }
    if (!run_settings.execution_map_output.empty() && disassembly.result().emulated) {
        outputs.push_back({run_settings.execution_map_output, disassembly.execution_map_text()});
    }
    if (!run_settings.snapshot_output.empty()) {
        outputs.push_back({run_settings.snapshot_output, disassembly.snapshot_text()});
    }
    // All at once: either every file is written or none is.
    write_outputs(outputs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Memory freed on the way is kept for what comes after rather than
    // handed back and faulted in anew: a fresh page costs more than the
    // work done on it (microseconds in a virtual machine), and a run is
    // short. 32 MiB is the most the allocator takes for its threshold.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    try {
        command_line parsed = parse_command_line(argc, argv);
        if (!parsed.run) return parsed.exit_status;
        if (parsed.run->show_version) return report_version(*parsed.run, argv[0], std::cout);
        return run(std::move(*parsed.run), argv[0]);
    } catch (const usage_error& e) {
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_USAGE_ERROR;
    } catch (const input_error& e) {
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_INPUT_ERROR;
    } catch (const std::exception& e) {
        // Every error a user can cause is one of the two above; anything
        // else is a fault of the program's, and says so.
        std::cerr << "dir80: internal error: " << e.what() << '\n';
        return EXIT_INPUT_ERROR;
    }
}
