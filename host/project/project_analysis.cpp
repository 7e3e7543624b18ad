// SPDX-License-Identifier: MIT
// Analysing: the module started over the image, the emulated runs, then the
// trace (or the sweep of a listing laid out without roots) and the labels.
#include <algorithm>
#include <array>
#include <iterator>

#include "analysis/bdos_calls.h"
#include "analysis/code_labels.h"
#include "control/control_writer.h"
#include "emulation/dead_halts.h"
#include "emulation/machine_kind.h"
#include "emulation/run_time_notes.h"
#include "emulation/rzx_playback.h"
#include "errors.h"
#include "image/numbers.h"
#include "inputs/file_reading.h"
#include "inputs/rzx_input.h"
#include "module/lean_decoding.h"
#include "module/module_callbacks.h"
#include "module/module_loader.h"
#include "module/module_location.h"
#include "project/msx_setup.h"
#include "project/banked_project.h"
#include "project/project.h"
#include "project/project_parts.h"
#include "quoted_text.h"
#include "symbols/program_labels.h"
#include "warnings.h"

namespace dir80_host {

namespace {

// Adds the addresses of more to addresses; both in address order.
void merge_addresses(std::vector<uint16_t>& addresses, const std::vector<uint16_t>& more) {
    std::vector<uint16_t> merged;
    std::set_union(addresses.begin(), addresses.end(), more.begin(), more.end(),
                   std::back_inserter(merged));
    addresses = std::move(merged);
}

}  // namespace

const analysis_result& project::analyse() {
    start_module();
    result_ = analysis_result{};
    if (banked_) {
        run_emulation();
        banked_->analyse(module_->api(), result_.emulated ? &*result_.emulated : nullptr);
        return result_;
    }
    request_.emulated.clear();
    run_emulation();
    add_loader_code();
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
    if (!settings.recording.empty()) {
        emulation_findings findings;
        play_back_recording(findings);
        result_.emulated = std::move(findings);
    }
    if (!settings.emulate) return;
    // A program with banks starts from each view's entries, in its bank.
    std::vector<uint16_t> entries = request_.entries;
    std::vector<bank_id> entry_banks;
    std::vector<inline_rule> inline_rules = request_.inline_rules;
    if (banked_) {
        banked_project::run_starts starts = banked_->emulation_starts();
        entries = std::move(starts.entries);
        entry_banks = std::move(starts.banks);
        inline_rules = std::move(starts.inline_rules);
    }
    if (entries.empty() && !program_.registers) {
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
    std::optional<spectrum_roms> roms = machine_roms_;
    if (!roms && !settings.recording.empty()) roms = roms_outside_image(runs.setup.kind);
    if (roms && is_spectrum(runs.setup.kind) && !roms->rom.empty()) {
        // The ROMs a tape loaded on, or a recording played on, which the
        // image leaves out.
        const bool second = roms->other_rom.size() == 0x4000 &&
                            runs.setup.kind == machine_kind::spectrum128 &&
                            (runs.setup.paging & 0x10u) != 0;
        runs.setup.rom = second ? roms->other_rom : roms->rom;
        if (runs.setup.kind == machine_kind::spectrum128) {
            runs.setup.other_rom = second ? roms->rom : roms->other_rom;
        }
    }
    if (program_.banked) {
        refuse_machine_without_mapper(runs.setup.kind);
        runs.setup.banked = &*program_.banked;
        runs.setup.start_banks = program_.banks_at_start;
    }
    runs.setup.read_only = settings.read_only;
    runs.cpm_version = settings_.cpm_version;
    runs.console_input = settings.console_input;
    std::replace(runs.console_input.begin(), runs.console_input.end(), '\n', '\r');
    runs.show_console = settings.show_console;
    // The plain machine stands in for an MSX cartridge's BIOS with a ret
    // at each address: those routines that take in-line data return past it.
    if (runs.setup.kind == machine_kind::plain && runs.setup.msx_program) {
        for (const inline_rule& rule : inline_rules) {
            if (!program_.image.loaded(rule.target) && rule.target >= 2 && rule.target < 0x4000) {
                runs.stub_rules.push_back(rule);
            }
        }
    }
    runs.tstates = settings.tstates;
    runs.entries =
        runs.setup.kind == machine_kind::msx ? msx_run_starts(program_, entries) : entries;
    if (runs.setup.kind != machine_kind::msx) {
        runs.entry_banks = std::move(entry_banks);
    } else if (!entry_banks.empty()) {
        // Each start keeps the bank of the entry it is (the reset has none).
        for (const uint16_t start : runs.entries) {
            const auto at = std::find(entries.begin(), entries.end(), start);
            runs.entry_banks.push_back(
                at == entries.end() ? NO_BANK
                                    : entry_banks[static_cast<size_t>(at - entries.begin())]);
        }
    }
    runs.registers = program_.registers;
    emulation_findings found = emulate_program(program_.image, runs, messages_);
    if (result_.emulated) {
        // The recording's run first, then the others.
        emulation_findings& played = *result_.emulated;
        merge_addresses(found.executed, played.executed);
        merge_addresses(found.modified, played.modified);
        merge_addresses(found.rewritten, played.rewritten);
        found.runs += played.runs;
    }
    result_.emulated = std::move(found);
}

// The machines that switch a program's banks: the plain machine and the
// MSX a MegaROM's mapper, the plain machine the Sega mapper, the 128K its
// own banks.
void project::refuse_machine_without_mapper(machine_kind kind) const {
    const mapper_kind mapper = program_.banked->switching.mapper;
    std::string machines = "plain or msx";
    bool switches = kind == machine_kind::plain || kind == machine_kind::msx;
    if (mapper == mapper_kind::sega) {
        machines = "plain";
        switches = kind == machine_kind::plain;
    } else if (mapper == mapper_kind::spectrum128) {
        machines = "spectrum128";
        switches = kind == machine_kind::spectrum128;
    }
    if (switches) return;
    const std::string name = kind == machine_kind::msx ? "msx" : std::string(name_of(kind));
    throw usage_error("--machine " + name + " does not switch the banks of " +
                      program_.banked->file + " (its mapper: " + mapper_name(mapper) +
                      "): give --machine " + machines);
}

// The ROMs a machine of the kind runs where the image holds none: the
// tape's, or OpenSE BASIC where it is installed.
std::optional<spectrum_roms> project::roms_outside_image(machine_kind kind) const {
    const memory_image& image = program_.image;
    bool image_rom = true;
    for (uint32_t a = 0; a < 0x4000 && image_rom; ++a) image_rom = image.loaded(a);
    if (image_rom) {
        spectrum_roms roms;
        for (uint32_t a = 0; a < 0x4000; ++a) roms.rom.push_back(image.byte(a));
        return roms;
    }
    if (machine_roms_) return machine_roms_;
    return free_spectrum_roms(kind);
}

void project::play_back_recording(emulation_findings& findings) {
    input_request request;
    request.file = display_name(settings_.emulation.recording);
    request.page = settings_.input.page;
    input_recording recording(recording_content_, request);
    const machine_kind kind = recording.start().machine;
    playback_setup setup;
    if (const std::optional<spectrum_roms> roms = roms_outside_image(kind)) {
        setup.machine.rom = roms->rom;
        setup.machine.other_rom = roms->other_rom;
    }
    // --emulate-for bounds --emulate's runs where there are any.
    if (settings_.emulation.tstates_given && !settings_.emulation.emulate) {
        setup.limit = settings_.emulation.tstates;
    }
    if (program_.banks && program_.machine == machine_kind::spectrum128) {
        setup.listed_bank = program_.banks->shown_at_c000;
    }
    playback_result played = play_recording(program_.image, recording, setup);
    messages_ << "dir80: " << request.file << ": played back " << played.frames
              << (played.frames == 1 ? " frame" : " frames") << " from its snapshot ("
              << name_of(kind) << "): " << played.instructions << " instructions, "
              << played.tstates << " T-states; "
              << (played.time_bound
                      ? "stopped after " + std::to_string(setup.limit) + " T-states (--emulate-for)"
                      : "the recording ends at " + hex16(played.end_pc))
              << '\n';
    if (played.out_of_step) {
        warn(request.file + ": the run went out of step with the recording after frame " +
             std::to_string(played.frames) +
             ": its port reads did not match (the recording was made with another ROM or "
             "machine?)");
    }
    if (setup.machine.rom.empty() && is_spectrum(kind)) {
        messages_ << "dir80: no ROM at 0x0000-0x3fff (load one with --rom): the recording's "
                     "interrupts run ei; ret at 0x0038\n";
    }
    findings.executed = std::move(played.executed);
    findings.modified = std::move(played.modified);
    findings.rewritten = std::move(played.rewritten);
    findings.runs = 1;
}

// The instructions a tape's loaders ran count as emulated, with those of
// the runs; a linear listing traces nothing.
void project::add_loader_code() {
    if (loader_code_.empty() || settings_.analysis.linear) return;
    if (!result_.emulated) result_.emulated = emulation_findings{};
    merge_addresses(result_.emulated->executed, loader_code_);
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
    code_map map = [&] {
        const lean_decoding lean(api, settings_.module.options);
        return result_.traced ? traced_map(request_, &result_.declared)
                              : sweep_code(api, image, range_, request_.data_labels);
    }();
    adopt_platform_names(&map);
    if (result_.traced) note_references_outside(map, image, offered);
    tell_conflicts(map);
    // Emulated instructions are traced after everything else, so what the
    // static analysis found keeps its own origin.
    if (result_.emulated) note_run_time_changes(map, result_.emulated->modified);
    const emulation_settings& emulation = settings_.emulation;
    if (emulation.emulate || !emulation.recording.empty() ||
        settings_.output.listing.origin_column) {
        tell_origins(map);
    }
    if (program_.system == program_system::cpm) note_bdos_calls(map, image, settings_.cpm_version);
    result_.labels = without_unnamed(make_labels(map, image, offered, request_.data_labels),
                                     plan_ ? &*plan_ : nullptr);
    result_.map = std::move(map);
}

}  // namespace dir80_host
