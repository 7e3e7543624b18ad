// SPDX-License-Identifier: MIT
// Loading: the inputs, the symbol files and the control file, gathered into
// the analysis's request, and the checks that the outputs asked for can be
// made from it.
#include "project/project.h"

#include "project/banked_project.h"
#include "project/project_parts.h"

#include <algorithm>

#include "analysis/execution_map.h"
#include "control/control_plan.h"
#include "emulation/machine_kind.h"
#include "errors.h"
#include "image/numbers.h"
#include "inputs/file_reading.h"
#include "inputs/rzx_input.h"
#include "module/module_loader.h"
#include "module/option_words.h"
#include "platforms/msx_subrom_names.h"
#include "platforms/platform_names.h"
#include "symbols/program_labels.h"
#include "symbols/skipped_names.h"
#include "symbols/symbol_file.h"
#include "warnings.h"

namespace dir80_host {


project::project(project_settings settings, std::ostream& messages)
    : settings_(std::move(settings)), messages_(messages) {
    // Source has no byte column, whatever the options say.
    module_settings& module = settings_.module;
    if (settings_.output.form == output_form::source) {
        module.options += std::string(module.options.empty() ? "" : ",") + "noop";
    }
    settings_.output.listing.byte_column = option_after(module.options, "op", "noop", true);
}

project::~project() {
    if (module_) module_->api().term();
}

void project::refuse_edit() const {
    if (banked_) throw usage_error("edits take no banks yet: edit the control file of a program with banks");
}

std::string project::tape_blocks_text() const {
    return list_blocks(settings_.inputs, settings_.input);
}

void project::load() {
    // The MSX machine takes --rom for its BIOS; the listing does not show it.
    input_options inputs = settings_.input;
    if (settings_.emulation.machine == machine_kind::msx) inputs.rom_file.clear();
    // An input recording plays on one image: a 128K snapshot's paged bank.
    inputs.one_bank = settings_.emulation.emulate && !settings_.emulation.recording.empty();
    inputs.run_tapes = tapes_run_on_machine();
    const std::string& recording = settings_.emulation.recording;
    if (!recording.empty()) recording_content_ = read_file(recording);
    program_ = load_inputs(settings_.inputs, inputs);
    if (settings_.inputs.empty()) take_recording_start();
    for (const std::string& note : program_.notes) messages_ << "dir80: note: " << note << '\n';
    if (program_.tapes_read > 0 && !settings_.emulation.load_tapes &&
        settings_.input.tape_blocks.empty()) {
        messages_ << "dir80: note: tapes are read for their CODE files, as no Spectrum ROM is "
                     "there to run their own loaders: "
                  << HOW_TO_GET_A_ROM << "\n";
    }
    const bool tape_loaded = program_.tape.has_value();
    if (tape_loaded) {
        run_tape_on_machine();
    } else if (settings_.emulation.load_tapes.value_or(false)) {
        throw usage_error("--load runs tapes, and no input is a tape");
    }
    check_machine_options(tape_loaded);
    if (program_.banked) {
        banked_ = std::make_unique<banked_project>(settings_, messages_, program_);
        banked_->load();
        return;
    }
    platform_ = program_.system;
    if (settings_.emulation.machine == machine_kind::msx) platform_ = program_system::msx;
    platform_names_ = platform_names(platform_, program_.image);
    read_symbols();
    range_ = resolve_range(settings_.output.range, program_.image);
    if (!settings_.control_file.empty()) {
        const std::string& path = settings_.control_file;
        decisions_ = read_control_file(read_file(path), path);
        have_decisions_ = true;
        plan_decisions();
        for (const std::string& warning : plan_->warnings) warn(warning);
    }
    gather_symbols();
    build_request();
    check_outputs();
    std::string message;
    if (settings_.output.form == output_form::source) {
        message = skipped_names_message(names_source_leaves_out(for_source_.left_out),
                                        "left out of the source, as the assemblers take no "
                                        "such names (its first lines list them)");
    } else if (option_after(settings_.module.options, "sym", "nosym", true)) {
        message = skipped_names_message(
            names_a_listing_hides(symbols_),
            "not shown in operands, as the module prints no name starting with $");
    }
    if (!message.empty()) warn(message);
}

// Without inputs, the snapshot an input recording starts from is the input.
void project::take_recording_start() {
    input_request request;
    request.file = display_name(settings_.emulation.recording);
    request.page = settings_.input.page;
    const input_recording recording(recording_content_, request);
    const loaded_program& start = recording.start();
    const memory_image& image = start.image;
    for (uint32_t first = 0; first < memory_image::SIZE;) {
        const std::optional<uint32_t> from = image.next_loaded(first);
        if (!from) break;
        uint32_t end = *from;
        while (end < memory_image::SIZE && image.loaded(end)) ++end;
        std::vector<uint8_t> bytes(end - *from);
        for (uint32_t a = *from; a < end; ++a) bytes[a - *from] = image.byte(a);
        program_.image.load(*from, bytes.data(), bytes.size(), request.file, request.file);
        first = end;
    }
    program_.entries = start.entries;
    program_.registers = start.registers;
    program_.machine = start.machine;
    program_.banks = start.banks;
}

// --machine and --emulate-for apply to the runs of --emulate and --rzx,
// and to a tape's loading.
void project::check_machine_options(bool tape_loaded) const {
    const emulation_settings& emulation = settings_.emulation;
    if (emulation.emulate || !emulation.recording.empty() || tape_loaded) return;
    if (emulation.machine) {
        throw usage_error("--machine applies to --emulate, --rzx and tapes loaded on the machine");
    }
    if (emulation.tstates_given) {
        throw usage_error(
            "--emulate-for applies to --emulate, --rzx and tapes loaded on the machine");
    }
}

void project::read_symbols() {
    symbol_file_reader reader(file_symbols_);
    for (const std::string& file : settings_.symbol_files) {
        reader.read(read_file(file), display_name(file));
    }
    reader.finish();
    symbol_functions_ = reader.functions();
}

// The symbol files' names, then the control file's labels, then the names
// the inputs give.
void project::gather_symbols() {
    symbols_ = file_symbols_;
    if (plan_) {
        for (const symbol& label : plan_->labels) symbols_.add(label.name, label.address);
    }
    add_program_labels(program_, symbols_);
    // Source can define only some names; the module is offered those alone.
    if (settings_.output.form == output_form::source) {
        for_source_ = select_assembler_symbols(symbols_);
    }
}

void project::plan_decisions() {
    plan_ = plan_control_file(decisions_, program_.image);
}

const symbol_table& project::offered_symbols() const {
    return settings_.output.form == output_form::source ? for_source_.usable : symbols_;
}

// The user's roots and rules, then the control file's. The user's entries
// must be loaded; the inputs' own entries are traced where they are loaded,
// unless the listing is linear (a snapshot's PC may lie in a ROM that was
// not given).
void project::build_request() {
    const analysis_settings& analysis = settings_.analysis;
    const memory_image& image = program_.image;
    analysis_request request;
    if (!analysis.bank_entries.empty() || !analysis.bank_calls.empty()) {
        throw usage_error(std::string(analysis.bank_entries.empty() ? "--bank-call" : "--entry BANK:ADDR") +
                          " applies to programs with banks, and this one has none");
    }

    for (const uint32_t entry : analysis.entries) {
        if (!image.loaded(entry)) {
            throw usage_error("--entry " + hex16(entry) + " is not a loaded address");
        }
    }
    if (!analysis.linear && platform_ == program_system::msx && holds_msx_subrom(image)) {
        // The SUB-ROM's header names no routine: its documented entries are
        // where its callers come in, where it holds more than blank memory.
        for (const platform_name& entry : msx_subrom_names()) {
            if (image.loaded(entry.address) && image.byte(entry.address) != 0) {
                request.entries.push_back(entry.address);
            }
        }
    }
    if (!analysis.linear) {
        for (const named_entry& entry : program_.entries) {
            if (image.loaded(entry.address)) {
                request.entries.push_back(entry.address);
            } else if (!settings_.emulation.emulate) {  // the emulation says so itself
                const bool in_rom =
                    entry.address < 0x4000 && program_.machine != machine_kind::plain;
                warn("the input's entry " + (entry.label.empty() ? "" : entry.label + " ") +
                     hex16(entry.address) + " is not loaded, so it is not traced" +
                     (in_rom ? " (a snapshot holds no ROM: --rom FILE loads one)" : ""));
            }
        }
    }
    // After the inputs' own, as a control file's entries come after them.
    if (analysis.entry_symbols) add_function_entries(request);
    request.blocks = known_blocks(program_);
    request.inline_rules = platform_inline_rules(platform_);
    default_rules_ = request.inline_rules.size();
    request.inline_rules.insert(request.inline_rules.end(), analysis.inline_rules.begin(),
                                analysis.inline_rules.end());
    request.dispatch_rules = analysis.dispatch_rules;
    request.executed = executed_addresses(analysis.execution_maps, image, messages_);
    request.guess = analysis.guess;
    request.data_labels = analysis.data_labels;
    if (plan_) {
        add_to_request(*plan_, executed_addresses(plan_->execution_maps, image, messages_),
                       request);
    }
    // Each entry is traced with all it leads to before the next: the input's
    // own first, then the control file's, then the command line's, so that
    // an entry the user adds finds the analysis as it was. One given twice
    // is traced where it first stands.
    for (const uint32_t entry : analysis.entries) {
        const auto address = static_cast<uint16_t>(entry);
        if (std::find(request.entries.begin(), request.entries.end(), address) ==
            request.entries.end()) {
            request.entries.push_back(address);
        }
    }
    // A ROM at 0x0000 traced from its reset: the processor's own restarts
    // and NMI enter it too (CP/M's page zero is the system's, not the program's).
    request.machine_vectors =
        image.loaded(0) && program_.system != program_system::cpm &&
        std::find(request.entries.begin(), request.entries.end(), 0) != request.entries.end();
    request_ = std::move(request);
}

// --entry-symbols: the routines the symbol files name, where they are loaded.
void project::add_function_entries(analysis_request& request) const {
    size_t outside = 0;
    for (const uint16_t address : symbol_functions_) {
        if (program_.image.loaded(address)) {
            request.entries.push_back(address);
        } else {
            ++outside;
        }
    }
    if (symbol_functions_.empty()) {
        messages_ << "dir80: note: --entry-symbols: no symbol file names a function that dir80 "
                     "can place (sdcc's .noi, .map and .sym name them)\n";
    } else if (outside > 0) {
        messages_ << "dir80: note: --entry-symbols: " << outside
                  << (outside == 1 ? " function lies" : " functions lie")
                  << " outside the image and " << (outside == 1 ? "is" : "are")
                  << " not traced\n";
    }
}

// Outputs that need an analysis the request cannot give are refused before
// the module starts.
void project::check_outputs() const {
    const output_settings& output = settings_.output;
    const bool analysed = has_roots(request_) || have_decisions_;
    if (request_.inline_rules.size() > default_rules_ && !analysed) {
        messages_ << "dir80: note: in-line rules apply to traced code only; without --entry or "
                     "--execution-map they change nothing\n";
    }
    if (output.control_file && !analysed) {
        throw usage_error(
            "--write-ctl needs --entry, --execution-map or --ctl: a linear listing has no "
            "analysis to write");
    }
    if (request_.data_labels && !analysed && output.form == output_form::listing) {
        throw usage_error(
            "--data-labels needs --entry, --execution-map, --ctl or --asm, which make labels");
    }
    if (output.listing.origin_column && !analysed && !settings_.emulation.emulate) {
        throw usage_error("--show-origin needs tracing: give --entry or --emulate");
    }
    if (output.snapshot) {
        const machine_kind kind = settings_.emulation.machine.value_or(program_.machine);
        if (!is_spectrum(kind)) {
            throw usage_error(
                "--write-snapshot writes a Spectrum's state, and the machine here is " +
                std::string(name_of(kind)) + " (see --machine)");
        }
        const bool banks = kind != machine_kind::spectrum128 || program_.banks;
        if (!settings_.emulation.emulate && (!program_.registers || !banks)) {
            throw usage_error(
                "--write-snapshot needs the machine's state: a snapshot, a tape loaded on the "
                "machine, or --emulate");
        }
    }
}

}  // namespace dir80_host
