// dir80: loads the inputs and symbols, starts a module session over them and
// writes the listing or the source. Every failure ends the run before
// anything is written.
#include <exception>
#include <iostream>
#include <string>

#include "address_range.h"
#include "assembler_names.h"
#include "assembly_lines.h"
#include "code_labels.h"
#include "code_map.h"
#include "command_line.h"
#include "errors.h"
#include "input_files.h"
#include "listing.h"
#include "memory_image.h"
#include "module_callbacks.h"
#include "module_loader.h"
#include "numbers.h"
#include "output.h"
#include "symbol_file.h"
#include "symbol_table.h"

namespace {

using namespace dir80_host;

std::vector<uint16_t> loaded_entries(const settings& run_settings, const memory_image& image) {
    std::vector<uint16_t> entries;
    for (const uint32_t entry : run_settings.entries) {
        // The check uses the full 32-bit value, before the cast below could cut it down to some
        // other address that happens to be loaded.
        if (!image.loaded(entry)) {
            throw usage_error("--entry " + hex16(entry) + " is not a loaded address");
        }
        entries.push_back(static_cast<uint16_t>(entry));
    }
    return entries;
}

// Tracing or --asm: the code is mapped first, so that its targets are
// labelled before the first line is written.
std::string laid_out_lines(const settings& run_settings, const module_api& api,
                           const memory_image& image, const address_range& range,
                           const std::vector<uint16_t>& entries, const symbol_table& user,
                           const std::vector<left_out_symbol>& left_out) {
    const bool data_labels = run_settings.data_labels;
    // Without entries, which happens only for assembler source, the whole range is swept;
    // otherwise code is what the trace reaches from the entries.
    code_map map = entries.empty() ? sweep_code(api, image, range, data_labels)
                                   : trace_code(api, image, entries, data_labels);
    if (!entries.empty()) note_references_outside(map, image, user);
    const symbol_table labels = make_labels(map, image, user, data_labels);
    // The callbacks were first set up without labels, because these come from the map. They must
    // be set again before write_lines decodes, so that the labels can be found as well.
    serve_callbacks(image, user, run_settings.symbol_reach, &labels);
    // The layout only points to the map, so the map has to live until the last line is written.
    const code_layout layout{&map, labels_by_address(user, labels)};
    std::string out;
    if (run_settings.assembly) {
        assembly_writer writer(image, run_settings.restart_parameters);
        write_lines(api, image, range, &layout, writer);
        // The assembler writer hands over its text at the end, when it is given the labels and the
        // symbols left out; the listing writer below appends to out as it goes.
        out = writer.finish(layout.labels, left_out);
    } else {
        listing_writer writer(api, image, run_settings.listing, out);
        write_lines(api, image, range, &layout, writer);
    }
    return out;
}

// The order matters: the range and the entries are checked against the image, so all inputs must
// be loaded first. Mistakes in files, symbols, range or entries thus end the run before the module
// is loaded.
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
    const std::vector<uint16_t> entries = loaded_entries(run_settings, image);
    // Source can define only some names; the module is offered those alone.
    const assembler_symbols for_source =
        run_settings.assembly ? select_assembler_symbols(symbols) : assembler_symbols{};
    // This is a reference to one of two tables, both of which live until the end of this function,
    // as the callbacks need them during decoding.
    const symbol_table& user = run_settings.assembly ? for_source.usable : symbols;

    const std::string module_path =
        run_settings.module_path.empty() ? module_beside_program(argv0) : run_settings.module_path;
    const loaded_module module(module_path);
    const module_api& api = module.api();
    // The image and symbols are set before init receives the callbacks, so that a read during init
    // already has something to answer from.
    serve_callbacks(image, user, run_settings.symbol_reach);
    int32_t reserved = 0;
    api.init(read_memory, find_symbol, &reserved);
    if (!run_settings.module_options.empty()) {
        const char* message = nullptr;
        // A result of 0 means the text was refused, and message then holds the reason.
        if (api.options(run_settings.module_options.c_str(), &message) == 0) {
            throw usage_error("option text '" + run_settings.module_options + "': " + message);
        }
    }

    std::string output;
    // A plain linear listing needs no code map; entries or assembler source do.
    if (entries.empty() && !run_settings.assembly) {
        list_instructions(api, image, range, run_settings.listing, output);
    } else {
        output =
            laid_out_lines(run_settings, api, image, range, entries, user, for_source.left_out);
    }
    api.term();
    // The text is complete and the session closed by now, so a failure while decoding leaves the
    // output file untouched.
    write_output(output, run_settings.output_file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const command_line parsed = parse_command_line(argc, argv);
        if (!parsed.run) return parsed.exit_status;
        return run(*parsed.run, argv[0]);
    } catch (const usage_error& e) {
        // Handlers are tried in order, so the one for usage errors stands before the general one
        // and keeps its own exit status.
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_USAGE_ERROR;
    } catch (const std::exception& e) {
        std::cerr << "dir80: " << e.what() << '\n';
        return EXIT_INPUT_ERROR;
    }
}
