// dir80: loads the inputs and symbols, starts a module session over them and
// writes the listing. Every failure ends the run before anything is written.
#include <exception>
#include <iostream>
#include <string>

#include "address_range.h"
#include "command_line.h"
#include "errors.h"
#include "input_files.h"
#include "listing.h"
#include "memory_image.h"
#include "module_callbacks.h"
#include "module_loader.h"
#include "output.h"
#include "symbol_file.h"
#include "symbol_table.h"

namespace {

using namespace dir80_host;

int run(const settings& run_settings, const char* argv0) {
    memory_image image;
    for (const input_source& input : run_settings.inputs) {
        load_input(input, run_settings.format, run_settings.origin, image);
    }
    symbol_table symbols;
    for (const std::string& file : run_settings.symbol_files) {
        load_symbols(read_file(file), file, symbols);
    }
    const address_range range = resolve_range(run_settings.range, image);

    const std::string module_path =
        run_settings.module_path.empty() ? module_beside_program(argv0) : run_settings.module_path;
    const loaded_module module(module_path);
    const module_api& api = module.api();
    serve_callbacks(image, symbols, run_settings.symbol_reach);
    int32_t reserved = 0;
    api.init(read_memory, find_symbol, &reserved);
    if (!run_settings.module_options.empty()) {
        const char* message = nullptr;
        if (api.options(run_settings.module_options.c_str(), &message) == 0) {
            throw usage_error("option text '" + run_settings.module_options + "': " + message);
        }
    }

    std::string listing;
    list_instructions(api, image, range, run_settings.listing, listing);
    api.term();
    write_output(listing, run_settings.output_file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const command_line parsed = parse_command_line(argc, argv);
        if (!parsed.run) return parsed.exit_status;
        return run(*parsed.run, argv[0]);
    } catch (const usage_error& e) {
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_USAGE_ERROR;
    } catch (const std::exception& e) {
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_INPUT_ERROR;
    }
}
