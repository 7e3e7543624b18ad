// SPDX-License-Identifier: MIT
// Analysing: the module started over the image, the emulated runs, then the
// trace (or the sweep of a listing laid out without roots) and the labels.
#include <algorithm>
#include <array>

#include "analysis/bdos_calls.h"
#include "analysis/code_labels.h"
#include "control/control_writer.h"
#include "emulation/dead_halts.h"
#include "emulation/run_time_notes.h"
#include "errors.h"
#include "image/numbers.h"
#include "warnings.h"
#include "module/module_callbacks.h"
#include "module/module_loader.h"
#include "module/module_location.h"
#include "project/msx_setup.h"
#include "project/banked_project.h"
#include "project/project.h"
#include "project/project_parts.h"
#include "quoted_text.h"
#include "symbols/program_labels.h"

namespace dir80_host {

const analysis_result& project::analyse() {
    start_module();
    result_ = analysis_result{};
    if (banked_) {
        banked_->analyse(module_->api());
        return result_;
    }
    request_.emulated.clear();
    run_emulation();
    if (result_.emulated) request_.emulated = result_.emulated->executed;
    const bool laid_out = has_roots(request_) || have_decisions_ ||
                          settings_.output.form != output_form::listing;
    if (laid_out) {
        trace();
    } else {
        adopt_platform_names(nullptr);
        serve_callbacks(program_.image, offered_symbols(), settings_.symbol_reach);
    }
    return result_;
}

void project::start_module() {
    serve_callbacks(program_.image, offered_symbols(), settings_.symbol_reach);
    if (module_) return;
    const module_settings& settings = settings_.module;
    module_ = std::make_unique<loaded_module>(
        module_to_load(settings.path, settings.program_path.c_str()));
    const module_api& api = module_->api();
    int32_t reserved = 0;
    api.init(read_memory, find_symbol, &reserved);
    if (!settings.options.empty()) {
        const char* message = nullptr;
        if (api.options(settings.options.c_str(), &message) == 0) {
            throw usage_error("option text " + quoted_user_text(settings.options) + ": " +
                              message);
        }
    }
}

// One run from each entry, on the input's machine unless the settings say
// otherwise.
void project::run_emulation() {
    const emulation_settings& settings = settings_.emulation;
    if (!settings.emulate) return;
    if (request_.entries.empty() && !program_.registers) {
        throw usage_error("--emulate needs an entry point to start from (--entry)");
    }
    emulation_request runs;
    runs.setup.kind = settings.machine.value_or(program_.machine);
    runs.setup.cpm_program = program_.system == program_system::cpm;
    runs.setup.msx_program =
        runs.setup.kind == machine_kind::plain && program_.system == program_system::msx;
    if (runs.setup.kind == machine_kind::msx) {
        prepare_msx_machine(program_, settings_.input.rom_file, runs.setup);
    }
    if (program_.banks && runs.setup.kind == machine_kind::spectrum128) {
        runs.setup.paging = program_.banks->port_7ffd;
        runs.setup.shown_bank = program_.banks->shown_at_c000;
        runs.setup.banks = program_.banks->ram;
    }
    runs.setup.read_only = settings.read_only;
    runs.cpm_version = settings_.cpm_version;
    runs.console_input = settings.console_input;
    std::replace(runs.console_input.begin(), runs.console_input.end(), '\n', '\r');
    runs.show_console = settings.show_console;
    // The plain machine stands in for an MSX cartridge's BIOS with a ret
    // at each address: those routines that take in-line data return past it.
    if (runs.setup.kind == machine_kind::plain && runs.setup.msx_program) {
        for (const inline_rule& rule : request_.inline_rules) {
            if (!program_.image.loaded(rule.target) && rule.target >= 2 && rule.target < 0x4000) {
                runs.stub_rules.push_back(rule);
            }
        }
    }
    runs.tstates = settings.tstates;
    runs.entries = runs.setup.kind == machine_kind::msx
                       ? msx_run_starts(program_, request_.entries)
                       : request_.entries;
    runs.registers = program_.registers;
    result_.emulated = emulate_program(program_.image, runs, messages_);
}

// The analysis of request, and of the control file's declared blocks where
// they say otherwise: blocks that agree with what the analysis finds alone
// change nothing, so that a control file written from an analysis gives it
// back as it was.
code_map project::traced_map(analysis_request request, std::vector<declared_block>* used) const {
    const module_api& api = module_->api();
    const memory_image& image = program_.image;
    // What the emulated runs say of the halts they stopped at.
    const auto trace = [&](const analysis_request& asked) {
        code_map map = trace_code(api, image, asked);
        if (result_.emulated && !asked.emulated.empty()) {
            end_paths_at_final_halts(map, image, result_.emulated->final_halts,
                                     result_.emulated->executed);
        }
        return map;
    };
    return trace_with_plan(trace, std::move(request), plan_ ? &*plan_ : nullptr,
                           written_from_analysis(decisions_), used);
}

// The guessed ones by the rule that made them, where any are.
void project::tell_origins(const code_map& map) const {
    const std::array<size_t, 4> counts = count_origins(map);
    const std::array<size_t, GUESS_RULES> rules = count_rules(map);
    messages_ << "dir80: instructions found:";
    for (size_t i = 0; i < counts.size(); ++i) {
        const auto origin = static_cast<code_origin>(i);
        messages_ << (i == 0 ? " " : ", ") << counts[i] << ' ' << name_of(origin);
        if (origin != code_origin::guessed || counts[i] == 0) continue;
        std::string by_rule;
        for (const guess_rule rule : ALL_GUESS_RULES) {
            const size_t count = rules[static_cast<size_t>(rule)];
            if (count == 0) continue;
            by_rule += (by_rule.empty() ? "" : ", ") + std::to_string(count) + " " + name_of(rule);
        }
        messages_ << " (" << by_rule << ')';
    }
    messages_ << '\n';
}

// The platform's names for addresses of the image and for those its code
// refers to, after every other name; without a map, all of them (a linear
// listing names only operands).
void project::adopt_platform_names(const code_map* map) {
    if (platform_names_.empty()) return;
    std::vector<bool> wanted(memory_image::SIZE, map == nullptr);
    if (map) {
        for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
            wanted[address] = program_.image.loaded(address);
        }
        for (const code_reference& reference : map->code_references) wanted[reference.target] = true;
        for (const cross_reference& reference : map->cross_references) wanted[reference.target] = true;
        for (const uint16_t address : map->data_references) wanted[address] = true;
    }
    std::vector<named_address> used;
    for (const named_address& name : platform_names_) {
        if (wanted[name.address]) used.push_back(name);
    }
    add_named_addresses(used, symbols_);
    if (settings_.output.form == output_form::source) for_source_ = select_assembler_symbols(symbols_);
}

// Declarations that cannot both hold: one line for all of them.
void project::tell_conflicts(const code_map& map) const {
    if (map.conflicts.empty()) return;
    constexpr size_t SHOWN = 4;
    std::string first;
    for (size_t i = 0; i < map.conflicts.size() && i < SHOWN; ++i) {
        first += (i == 0 ? "" : ", ") + hex16(map.conflicts[i].address);
    }
    const size_t count = map.conflicts.size();
    warn(settings_.control_file + ": " + std::to_string(count) +
         (count == 1 ? " declaration clashes" : " declarations clash") +
         " with another (the listing says how), at " + first +
         (count > SHOWN ? " and " + std::to_string(count - SHOWN) + " more" : ""));
}

// The code is mapped first, so that its targets are labelled before the
// first line is written.
void project::trace() {
    const module_api& api = module_->api();
    const memory_image& image = program_.image;
    const symbol_table& offered = offered_symbols();
    result_.traced = has_roots(request_) || have_decisions_;
    code_map map = result_.traced
                       ? traced_map(request_, &result_.declared)
                       : sweep_code(api, image, range_, request_.data_labels);
    adopt_platform_names(&map);
    if (result_.traced) note_references_outside(map, image, offered);
    tell_conflicts(map);
    // Emulated instructions are traced after everything else, so what the
    // static analysis found keeps its own origin.
    if (result_.emulated) note_run_time_changes(map, result_.emulated->modified);
    if (result_.emulated || settings_.output.listing.origin_column) tell_origins(map);
    if (program_.system == program_system::cpm) note_bdos_calls(map, image, settings_.cpm_version);
    result_.labels = without_unnamed(make_labels(map, image, offered, request_.data_labels),
                                     plan_ ? &*plan_ : nullptr);
    result_.map = std::move(map);
}

}  // namespace dir80_host
