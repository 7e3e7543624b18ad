// SPDX-License-Identifier: MIT
// A disassembly project: the image and everything the user has decided
// about it, the analysis made from them, and every output written from that
// analysis. Front ends (the dir80 program, tests, a binding) build one from
// settings and drive it through these few functions; the order of loading,
// analysing and writing lives here alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/control_file.h"
#include "control/control_plan.h"
#include "image/address_range.h"
#include "inputs/loaded_program.h"
#include "inputs/zx_rom.h"
#include "output/text_sink.h"
#include "project/analysis_result.h"
#include "project/project_settings.h"
#include "symbols/assembler_names.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

class loaded_module;
class banked_project;
class tape_file;
struct tape_loading_result;

class project {
public:
    // messages receives the notes and progress a run tells as it goes
    // (warnings go to warning_stream()).
    explicit project(project_settings settings, std::ostream& messages);
    ~project();
    project(const project&) = delete;
    project& operator=(const project&) = delete;

    // The blocks of the tape inputs, listed without loading anything.
    // Throws usage_error when no input is a tape.
    std::string tape_blocks_text() const;

    // Reads the inputs (a tape loaded on the emulated Spectrum through its
    // own loaders, where a ROM is there to run them; without inputs, the
    // snapshot an input recording starts from), the symbol files and the
    // control file, and checks that the outputs asked for can be made.
    // Throws input_error or usage_error, before anything is analysed.
    void load();

    // Starts the module, plays back the input recording and runs the
    // emulation (when asked), then the analysis.
    // Load first. Throws input_error for a module that cannot be used.
    const analysis_result& analyse();
    const analysis_result& result() const { return result_; }

    // The outputs, from the last analysis: the listing, source or page of
    // the settings' form; the analysis as a control file; every label as a
    // symbol file; the emulated instruction starts.
    std::string main_text() const;
    // The same, handed to sink in pieces as it is made.
    void write_main_text(const text_sink& sink) const;
    // With banks, source is one file per bank beside the main text's file
    // (which names them): each with its file's name. Nothing otherwise.
    std::vector<std::pair<std::string, std::string>> source_files() const;
    std::string control_file_text() const;
    std::string symbol_file_text() const;
    std::string execution_map_text() const;
    // The machine as loaded, or as the first emulated run left it, as a
    // snapshot in the format the settings ask for.
    std::string snapshot_text() const;

    // Edits, each recorded in the control file and followed by a new
    // analysis. An edit the image cannot take (an address outside it, a
    // name the control file cannot hold) throws usage_error with one line
    // and changes nothing.
    void name_label(uint16_t address, const std::string& name);
    void declare_block(uint16_t first, uint32_t length, block_kind kind);
    void set_comment(uint16_t address, const std::string& text);
    void add_entry(uint16_t address);
    void add_inline_rule(const inline_rule& rule);
    void add_dispatch_rule(const dispatch_rule& rule);

    // The image; of a program with banks, its fixed part.
    const memory_image& image() const { return program_.image; }
    bool has_banks() const { return banked_ != nullptr; }
    // The control file as it stands with every edit.
    const control_file& decisions() const;

private:
    bool tapes_run_on_machine() const;
    void run_tape_on_machine();
    void take_loaded_machine(const tape_loading_result& loaded, machine_kind kind,
                             const std::string& file);
    void tell_loading(const tape_file& tape, const tape_loading_result& loaded,
                      machine_kind kind) const;
    void check_machine_options(bool tape_loaded) const;
    void read_symbols();
    void gather_symbols();
    void plan_decisions();
    void build_request();
    void add_function_entries(analysis_request& request) const;
    void adopt_platform_names(const code_map* map);
    analysis_request request_to_write() const;
    std::string main_text(const text_sink* drain) const;
    void check_outputs() const;
    void start_module();
    void run_emulation();
    void refuse_machine_without_mapper(machine_kind kind) const;
    void play_back_recording(emulation_findings& findings);
    void add_loader_code();
    void take_recording_start();
    std::optional<spectrum_roms> roms_outside_image(machine_kind kind) const;
    void trace();
    code_map traced_map(analysis_request request, std::vector<declared_block>* used) const;
    void tell_origins(const code_map& map) const;
    void tell_conflicts(const code_map& map) const;
    void apply_edit(const std::function<void(control_file&)>& change);
    void refuse_edit() const;

    const symbol_table& offered_symbols() const;

    project_settings settings_;
    std::ostream& messages_;
    loaded_program program_;
    // A tape loaded on the machine: the ROMs it ran on where the image
    // holds none, what they are, and the instruction starts its loaders ran
    // that the image still holds.
    std::optional<spectrum_roms> machine_roms_;
    std::string machine_rom_name_;
    std::vector<uint16_t> loader_code_;
    std::string recording_content_;  // --rzx, as read
    address_range range_{};
    symbol_table file_symbols_;  // the symbol files' alone
    std::vector<uint16_t> symbol_functions_;  // the routines they name
    symbol_table symbols_;       // with the control file's labels and the inputs' own
    assembler_symbols for_source_;
    bool have_decisions_ = false;  // a control file was read, or an edit made
    control_file decisions_;
    std::optional<control_plan> plan_;
    analysis_request request_;
    program_system platform_ = program_system::none;  // the inputs', or the machine's
    std::vector<named_address> platform_names_;
    size_t default_rules_ = 0;  // the platform's in-line rules, first in request_
    std::unique_ptr<loaded_module> module_;
    analysis_result result_;
    std::unique_ptr<banked_project> banked_;  // the views of a program with banks
};

}  // namespace dir80_host
