// SPDX-License-Identifier: MIT
// dir80: loads the inputs and symbols, starts a module session over them and
// writes the listing or the source. Every failure ends the run before
// anything is written.
#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/analysis_request.h"
#include "analysis/bdos_calls.h"
#include "analysis/code_labels.h"
#include "analysis/code_map.h"
#include "analysis/cross_references.h"
#include "analysis/execution_map.h"
#include "command_line.h"
#include "emulation/program_emulation.h"
#include "emulation/run_time_notes.h"
#include "errors.h"
#include "image/address_range.h"
#include "image/memory_image.h"
#include "image/numbers.h"
#include "inputs/file_reading.h"
#include "inputs/input_registry.h"
#include "module/module_callbacks.h"
#include "module/module_loader.h"
#include "module/module_location.h"
#include "module/option_words.h"
#include "output/address_loop.h"
#include "output/assembly_writer.h"
#include "output/html/html_writer.h"
#include "output/output_file.h"
#include "project/control_file.h"
#include "project/control_plan.h"
#include "project/control_writer.h"
#include "quoted_text.h"
#include "symbols/assembler_names.h"
#include "symbols/program_labels.h"
#include "symbols/skipped_names.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_writer.h"
#include "version_report.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

// The user's entries, which must be loaded, and unless --linear the entries
// the inputs give where they are loaded (a snapshot's PC may lie in a ROM
// that was not given).
std::vector<uint16_t> loaded_entries(const settings& run_settings, const loaded_program& program) {
    std::vector<uint16_t> entries;
    for (const uint32_t entry : run_settings.entries) {
        if (!program.image.loaded(entry)) {
            throw usage_error("--entry " + hex16(entry) + " is not a loaded address");
        }
        entries.push_back(static_cast<uint16_t>(entry));
    }
    if (run_settings.linear) return entries;
    for (const named_entry& entry : program.entries) {
        if (program.image.loaded(entry.address)) {
            entries.push_back(entry.address);
        } else if (!run_settings.emulate) {  // the emulation says so itself
            const bool in_rom = entry.address < 0x4000 && program.machine != machine_kind::plain;
            warn("the input's entry " + (entry.label.empty() ? "" : entry.label + " ") +
                 hex16(entry.address) + " is not loaded, so it is not traced" +
                 (in_rom ? " (a snapshot holds no ROM: --rom FILE loads one)" : ""));
        }
    }
    return entries;
}

input_options input_options_of(const settings& run_settings) {
    input_options options;
    options.format = run_settings.format;
    options.origin = run_settings.origin;
    options.origin_given = run_settings.origin_given;
    options.page = run_settings.page;
    options.tape_blocks = run_settings.tape_blocks;
    options.rom_file = run_settings.rom_file;
    return options;
}

// The bytes a format fixes (a cartridge header), as declared blocks.
std::vector<declared_block> known_blocks(const loaded_program& program) {
    std::vector<declared_block> blocks;
    for (const known_block& known : program.blocks) {
        const block_kind kind = known.kind == known_data::words  ? block_kind::words
                                : known.kind == known_data::text ? block_kind::text
                                                                 : block_kind::bytes;
        blocks.push_back({known.first, known.length, kind});
    }
    return blocks;
}

// The executed addresses of the maps that lie in the image; a count of the
// others goes to standard error.
std::vector<uint16_t> executed_addresses(const std::vector<std::string>& maps,
                                         const memory_image& image) {
    std::vector<uint16_t> executed;
    for (const std::string& file : maps) {
        size_t skipped = 0;
        for (const uint16_t address : parse_execution_map(read_file(file), file)) {
            if (image.loaded(address)) {
                executed.push_back(address);
            } else {
                ++skipped;
            }
        }
        if (skipped > 0) {
            std::cerr << "dir80: note: " << file << ": skipped " << skipped
                      << (skipped == 1 ? " address that is" : " addresses that are")
                      << " not loaded\n";
        }
    }
    return executed;
}

std::optional<control_plan> planned_control_file(const settings& run_settings,
                                                 const memory_image& image) {
    const std::string& path = run_settings.control_file;
    if (path.empty()) return std::nullopt;
    const control_file file = read_control_file(read_file(path), path);
    control_plan plan = plan_control_file(file, image);
    const std::string note = ignored_lines_note(file);
    if (!note.empty()) std::cerr << "dir80: note: " << note << '\n';
    return plan;
}

// The command line's roots and rules, then the control file's. Its declared
// blocks are left to laid_out_lines.
analysis_request make_request(const settings& run_settings, const loaded_program& program,
                              const control_plan* plan) {
    const memory_image& image = program.image;
    analysis_request request;
    request.entries = loaded_entries(run_settings, program);
    request.blocks = known_blocks(program);
    request.inline_rules = run_settings.inline_rules;
    request.executed = executed_addresses(run_settings.execution_maps, image);
    request.guess = run_settings.guess;
    request.data_labels = run_settings.data_labels;
    if (plan) add_to_request(*plan, executed_addresses(plan->execution_maps, image), request);
    return request;
}

bool has_roots(const analysis_request& request) {
    return !request.entries.empty() || !request.executed.empty() || !request.emulated.empty() ||
           std::any_of(request.blocks.begin(), request.blocks.end(),
                       [](const declared_block& block) {
                           return block.kind == block_kind::code || block.kind == block_kind::words;
                       });
}

// The analysis of request, and of the control file's declared blocks where
// they say otherwise: blocks that agree with what the analysis finds alone
// change nothing, so that a control file written from an analysis gives it
// back as it was.
code_map traced_map(const module_api& api, const memory_image& image, analysis_request request,
                    const control_plan* plan, std::vector<declared_block>* used = nullptr) {
    if (!plan || (plan->blocks.empty() && plan->recorded_blocks.empty())) {
        return trace_code(api, image, request);
    }
    analysis_request recorded = request;
    recorded.blocks = with_declared_blocks(request.blocks, plan->recorded_blocks);
    if (has_roots(recorded)) {
        code_map map = trace_code(api, image, recorded);
        if (agrees_with(plan->blocks, map)) {
            if (used) *used = plan->recorded_blocks;
            return map;
        }
    }
    request.blocks = with_declared_blocks(request.blocks, plan->blocks);
    if (used) *used = plan->blocks;
    return trace_code(api, image, request);
}

void tell_origins(const code_map& map) {
    const std::array<size_t, 4> counts = count_origins(map);
    std::cerr << "dir80: instructions found:";
    for (size_t i = 0; i < counts.size(); ++i) {
        std::cerr << (i == 0 ? " " : ", ") << counts[i] << ' '
                  << name_of(static_cast<code_origin>(i));
    }
    std::cerr << '\n';
}

// --emulate: one run from each entry, on the input's machine unless
// --machine says otherwise; nothing without the flag.
std::optional<emulation_findings> emulated_run(const settings& run_settings,
                                               const loaded_program& program,
                                               const analysis_request& request) {
    if (!run_settings.emulate) return std::nullopt;
    if (request.entries.empty() && !program.registers) {
        throw usage_error("--emulate needs an entry point to start from (--entry)");
    }
    emulation_request runs;
    runs.setup.kind = run_settings.machine.value_or(program.machine);
    runs.setup.cpm_program = program.system == program_system::cpm;
    runs.setup.msx_program = program.system == program_system::msx;
    if (program.banks && runs.setup.kind == machine_kind::spectrum128) {
        runs.setup.paging = program.banks->port_7ffd;
        runs.setup.shown_bank = program.banks->shown_at_c000;
        runs.setup.banks = program.banks->ram;
    }
    runs.setup.read_only = run_settings.read_only;
    runs.tstates = run_settings.emulate_for;
    runs.entries = request.entries;
    runs.registers = program.registers;
    return emulate_program(program.image, runs, std::cerr);
}

// What the page names itself by: its input files.
std::string page_title(const settings& run_settings) {
    std::string title;
    for (const input_source& input : run_settings.inputs) {
        if (!title.empty()) title += ", ";
        title += input.file;
    }
    return title;
}

// Tracing, --asm or --html: the code is mapped first, so that its targets
// are labelled before the first line is written. With --write-ctl, control
// receives the analysis as a control file; all holds every symbol of the
// user's, user those the module is offered.
std::string laid_out_lines(const settings& run_settings, const module_api& api,
                           const memory_image& image, const address_range& range,
                           const analysis_request& request, const symbol_table& all,
                           const symbol_table& user, const std::vector<left_out_symbol>& left_out,
                           const control_plan* plan, program_system system, symbol_table& labels,
                           std::string& control, const emulation_findings* emulated) {
    const bool data_labels = request.data_labels;
    const bool traced = has_roots(request) || plan;
    std::vector<declared_block> declared;
    code_map map =
        traced ? traced_map(api, image, request, plan, &declared) : sweep_code(api, image, range, data_labels);
    if (traced) note_references_outside(map, image, user);
    if (emulated) {
        analysis_request without_emulation = request;
        without_emulation.emulated.clear();
        if (has_roots(without_emulation) || plan) {
            credit_static_origins(map, traced_map(api, image, without_emulation, plan));
        }
        note_run_time_changes(map, emulated->modified);
    }
    if (emulated || run_settings.listing.origin_column) tell_origins(map);
    if (system == program_system::cpm) note_bdos_calls(map, image);
    labels = make_labels(map, image, user, data_labels);
    serve_callbacks(image, user, run_settings.symbol_reach, &labels);
    // The page links its references itself; its label lines say the rest.
    const bool page = !run_settings.html_file.empty();
    code_layout layout{&map, labels_by_address(user, labels), {}};
    layout.label_comments =
        label_comments(map, run_settings.cross_references && !page, layout.labels);
    if (plan) {
        layout.headings = plan->headings;
        layout.line_comments = plan->line_comments;
        for (const declared_block& block : plan->blocks) {
            if (block.kind == block_kind::text || block.kind == block_kind::zeros) {
                layout.styled_blocks.push_back(block);
            }
        }
    }
    if (!run_settings.control_output.empty()) {
        control = write_control_file({request, declared, map, image, all, labels, plan});
    }
    std::string out;
    if (run_settings.assembly) {
        assembly_writer writer(image, run_settings.restart_parameters);
        write_lines(api, image, range, &layout, writer);
        out = writer.finish(layout.labels, left_out);
    } else if (page) {
        html_writer writer(image, {page_title(run_settings), run_settings.listing.byte_column,
                                   layout.labels,
                                   run_settings.cross_references ? map.cross_references
                                                                 : std::vector<cross_reference>{},
                                   &map});
        write_lines(api, image, range, &layout, writer);
        out = writer.finish();
    } else {
        listing_writer writer(api, image, run_settings.listing, out);
        write_lines(api, image, range, &layout, writer);
    }
    return out;
}

// Symbols that the output leaves out for their names, said once.
void warn_of_skipped_names(const settings& run_settings, const symbol_table& symbols,
                           const assembler_symbols& for_source) {
    std::string message;
    if (run_settings.assembly) {
        message = skipped_names_message(names_source_leaves_out(for_source.left_out),
                                        "left out of the source, as the assemblers take no "
                                        "such names (its first lines list them)");
    } else if (option_after(run_settings.module_options, "sym", "nosym", true)) {
        message = skipped_names_message(
            names_a_listing_hides(symbols),
            "not shown in operands, as the module prints no name starting with $");
    }
    if (!message.empty()) warn(message);
}

int run(const settings& run_settings, const char* argv0) {
    const input_options options = input_options_of(run_settings);
    if (run_settings.list_blocks) {
        write_output(list_blocks(run_settings.inputs, options), run_settings.output_file);
        return 0;
    }
    const loaded_program program = load_inputs(run_settings.inputs, options);
    const memory_image& image = program.image;
    symbol_table symbols;
    symbol_file_reader symbol_files(symbols);
    for (const std::string& file : run_settings.symbol_files) {
        symbol_files.read(read_file(file), display_name(file));
    }
    const address_range range = resolve_range(run_settings.range, image);
    const std::optional<control_plan> plan = planned_control_file(run_settings, image);
    if (plan) {
        for (const symbol& label : plan->labels) symbols.add(label.name, label.address);
    }
    const control_plan* const planned = plan ? &*plan : nullptr;
    add_program_labels(program, symbols);
    analysis_request request = make_request(run_settings, program, planned);
    if (!request.inline_rules.empty() && !has_roots(request) && !plan) {
        std::cerr << "dir80: note: in-line rules apply to traced code only; without --entry or "
                     "--execution-map they change nothing\n";
    }
    if (!run_settings.control_output.empty() && !has_roots(request) && !plan) {
        throw usage_error(
            "--write-ctl needs --entry, --execution-map or --ctl: a linear listing has no "
            "analysis to write");
    }
    const bool page = !run_settings.html_file.empty();
    if (run_settings.data_labels && !has_roots(request) && !plan && !run_settings.assembly &&
        !page) {
        throw usage_error(
            "--data-labels needs --entry, --execution-map, --ctl or --asm, which make labels");
    }
    if (run_settings.listing.origin_column && !has_roots(request) && !plan &&
        !run_settings.emulate) {
        throw usage_error("--show-origin needs tracing: give --entry or --emulate");
    }
    // Source can define only some names; the module is offered those alone.
    const assembler_symbols for_source =
        run_settings.assembly ? select_assembler_symbols(symbols) : assembler_symbols{};
    const symbol_table& user = run_settings.assembly ? for_source.usable : symbols;
    warn_of_skipped_names(run_settings, symbols, for_source);

    const loaded_module module(module_to_load(run_settings.module_path, argv0));
    const module_api& api = module.api();
    serve_callbacks(image, user, run_settings.symbol_reach);
    int32_t reserved = 0;
    api.init(read_memory, find_symbol, &reserved);
    if (!run_settings.module_options.empty()) {
        const char* message = nullptr;
        if (api.options(run_settings.module_options.c_str(), &message) == 0) {
            throw usage_error("option text " + quoted_user_text(run_settings.module_options) +
                              ": " + message);
        }
    }

    const std::optional<emulation_findings> emulated = emulated_run(run_settings, program, request);
    if (emulated) request.emulated = emulated->executed;
    std::string output;
    std::string control;
    symbol_table labels;
    if (!has_roots(request) && !run_settings.assembly && !plan && !page) {
        list_instructions(api, image, range, run_settings.listing, output);
    } else {
        output = laid_out_lines(run_settings, api, image, range, request, symbols, user,
                                for_source.left_out, planned, program.system, labels, control,
                                emulated ? &*emulated : nullptr);
    }
    api.term();
    // All at once: either every file is written or none is.
    std::vector<output_file> outputs = {
        {page ? run_settings.html_file : run_settings.output_file, output}};
    if (!run_settings.control_output.empty()) {
        outputs.push_back({run_settings.control_output, control});
    }
    if (!run_settings.symbols_output.empty()) {
        outputs.push_back(
            {run_settings.symbols_output, symbol_file_text(labels_by_address(symbols, labels))});
    }
    if (emulated && !run_settings.execution_map_output.empty()) {
        outputs.push_back(
            {run_settings.execution_map_output, execution_map_text(emulated->executed)});
    }
    write_outputs(outputs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const command_line parsed = parse_command_line(argc, argv);
        if (!parsed.run) return parsed.exit_status;
        if (parsed.run->show_version) return report_version(*parsed.run, argv[0], std::cout);
        return run(*parsed.run, argv[0]);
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
