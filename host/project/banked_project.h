// SPDX-License-Identifier: MIT
// A project over a program with banks: a set of views, one for the fixed
// part of the address space and one for each bank of a switched slot, each
// a 64 KiB image the analysis and the writers take as they are. Every view
// is traced from its own roots and from those the others hand over (a call
// into a bank that a path mapped), until no view gains a root; each keeps
// only its slot's part of the map. The outputs are the views' outputs in
// turn, every address carrying its bank where its slot is switched.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/slot_map.h"
#include "control/control_file.h"
#include "control/control_plan.h"
#include "emulation/program_emulation.h"
#include "inputs/loaded_program.h"
#include "module/module_callbacks.h"
#include "module/module_loader.h"
#include "project/project_settings.h"
#include "symbols/assembler_names.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// A bank's source file beside the main one: "game.asm" gives "game_bank03.asm".
std::string bank_source_name(const std::string& main_file, bank_id bank);

class banked_project {
public:
    banked_project(const project_settings& settings, std::ostream& messages,
                   const loaded_program& program);

    // The symbol files and the control file, split by view, and each
    // view's request. Throws input_error or usage_error.
    void load();
    // Where emulated runs start: the views' entries, each with its bank
    // (NO_BANK in the fixed part), and the rules of routines that take
    // in-line data, which the plain machine's BIOS stand-ins skip.
    struct run_starts {
        std::vector<uint16_t> entries;
        std::vector<bank_id> banks;
        std::vector<inline_rule> inline_rules;
    };
    run_starts emulation_starts() const;

    // The instruction starts the runs found in the fixed part, which an
    // execution map names, in address order.
    const std::vector<uint16_t>& fixed_executed() const { return views_.front().request.emulated; }

    // Traces every view until none gains a root, then labels them. What
    // the emulated runs found (when they ran) roots each view's trace with
    // the instructions that ran in its bank, and notes the bytes they
    // changed there.
    void analyse(const module_api& module, const emulation_findings* emulated = nullptr);

    // The listing or the page; for source, the file that names the banks'
    // sources in the order that rebuilds the program.
    std::string main_text(const module_api& module) const;
    // Each bank's source, with the file it goes to, in bank order.
    std::vector<std::pair<std::string, std::string>> source_files(const module_api& module) const;
    std::string control_file_text() const;
    std::string symbol_file_text() const;
    const control_file& decisions() const { return decisions_; }

private:
    struct view {
        bank_id bank = NO_BANK;  // NO_BANK: the fixed part
        uint32_t first = 0;      // the addresses it holds: its slot, or all
        uint32_t size = memory_image::SIZE;
        control_file part;       // its directives of the control file
        std::optional<control_plan> plan;
        symbol_table symbols;    // the user's names of its addresses
        analysis_request request;
        bank_view banks;
        std::vector<bool> handed;  // per address of the view: a root handed over already
        std::vector<cross_reference> from_elsewhere;  // what other views' code refers to here
        std::vector<uint16_t> entries_elsewhere;  // the targets of those
        bool traced = false;
        slot_map map;
        symbol_table labels;
        std::vector<declared_block> declared;
        size_t traces = 0;
        std::vector<uint16_t> modified;  // by the emulated runs, in address order
    };

    memory_image image_of(const view& v) const;
    view& view_of(bank_id bank);
    const view& view_of(bank_id bank) const;
    bool has_view(bank_id bank) const;
    // The views as the banks are listed: made again when the analysis
    // finds a bank listed in another slot than the one paths map it into.
    void set_up();
    void relist_from_user();
    bool relist_from_paths();
    bool relist_from_runs();
    void make_views();
    void read_symbols();
    void place_symbols();
    void read_control_file();
    void add_program_names();
    void split_control_file();
    void build_requests();
    void add_emulated();
    void check_outputs() const;
    void trace_view(const module_api& module, size_t index, std::vector<bool>& pending);
    void hand_over(const view& from, const code_map& map, std::vector<bool>& pending);
    void learn_helpers(const code_map& map, std::vector<bool>& pending);
    void adopt_platform_names();
    void note_outside(view& v, code_map& map) const;
    void label_views();
    code_map layout_map(const view& v) const;
    // What the module names an address by while v is written: the user's
    // names and the labels of the view and of the fixed part, and for each
    // instruction that goes on in another bank that bank's name.
    struct served {
        symbol_table user;
        symbol_table labels;
        std::vector<operand_name> operands;
    };
    served served_names(const view& v) const;
    std::optional<address_range> range_in(const view& v, const memory_image& image) const;
    std::string listing_text(const module_api& module) const;
    std::string page_text(const module_api& module) const;
    std::string bank_source(const module_api& module, bank_id bank) const;

    const project_settings& settings_;
    std::ostream& messages_;
    const loaded_program& program_;
    banked_image banked_;
    memory_image fixed_;  // the fixed part as the banks are listed
    symbol_table plain_symbols_;  // the symbol files' names without a bank
    std::vector<banked_symbol> bank_symbols_;
    program_system platform_ = program_system::none;
    std::vector<view> views_;  // the fixed part first, then the switched banks by number
    std::vector<int> view_index_;  // per bank: its view, or -1 where its slot is fixed
    control_file decisions_;
    bool have_decisions_ = false;
    std::vector<bank_helper> helpers_;  // the user's rules first, then those recognised
    std::vector<inline_rule> helper_rules_;  // the in-line bytes of far calls
    std::vector<named_address> platform_names_;
    size_t default_rules_ = 0;
    bool warned_symbols_ = false;  // the warnings of loading, told once however often the views are made
    bool warned_plans_ = false;
    const emulation_findings* emulated_ = nullptr;
    // Instruction starts the runs found in a bank while it was switched
    // into another slot than the one it is listed in, which no view shows.
    size_t emulated_elsewhere_ = 0;
    std::string first_elsewhere_;
};

}  // namespace dir80_host
