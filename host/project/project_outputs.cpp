// SPDX-License-Identifier: MIT
// Writing: every output from the last analysis, with the labels placed and
// the control file's comments laid out as the form shows them.
#include <array>

#include "analysis/code_labels.h"
#include "analysis/cross_references.h"
#include "control/control_writer.h"
#include "emulation/program_emulation.h"
#include "module/module_callbacks.h"
#include "module/module_loader.h"
#include "module/option_words.h"
#include "output/address_loop.h"
#include "output/assembly_writer.h"
#include "output/html/html_writer.h"
#include "output/listing_writer.h"
#include "project/banked_project.h"
#include "project/project.h"
#include "project/project_parts.h"
#include "symbols/symbol_writer.h"

namespace dir80_host {

std::vector<std::pair<std::string, std::string>> project::source_files() const {
    if (!banked_ || settings_.output.form != output_form::source) return {};
    return banked_->source_files(module_->api());
}

const control_file& project::decisions() const { return banked_ ? banked_->decisions() : decisions_; }

std::string project::main_text() const { return main_text(nullptr); }

void project::write_main_text(const text_sink& sink) const {
    const std::string rest = main_text(&sink);
    if (!rest.empty()) sink(rest);
}

// A listing streams to the drain, where there is one, and what is returned
// is what it has not handed on; the source and the page are made whole.
std::string project::main_text(const text_sink* drain) const {
    const module_api& api = module_->api();
    if (banked_) return banked_->main_text(api);
    const memory_image& image = program_.image;
    const output_settings& output = settings_.output;
    std::string out;
    if (!result_.map) {
        list_instructions(api, image, range_, output.listing, out, drain);
        return out;
    }
    const code_map& map = *result_.map;
    const symbol_table& offered = offered_symbols();
    serve_callbacks(image, offered, settings_.symbol_reach, &result_.labels);
    const bool page = output.form == output_form::page;
    const code_layout layout =
        layout_of(map, labels_by_address(offered, result_.labels), plan_ ? &*plan_ : nullptr,
                  output.cross_references && !page);
    switch (output.form) {
        case output_form::source: {
            assembly_writer writer(image, option_after(settings_.module.options, "mtx", "nomtx", false));
            write_lines(api, image, range_, &layout, writer);
            return writer.finish(layout.labels, for_source_.left_out);
        }
        case output_form::page: {
            html_writer writer(image, {output.page_title, output.listing.byte_column,
                                       layout.labels,
                                       output.cross_references ? map.cross_references
                                                               : std::vector<cross_reference>{},
                                       &map});
            write_lines(api, image, range_, &layout, writer);
            return writer.finish();
        }
        case output_form::listing:
            break;
    }
    listing_writer writer(api, image, output.listing, out, drain);
    write_lines(api, image, range_, &layout, writer);
    writer.finish();
    return out;
}

// The platform's own in-line rules are the analysis's, not decisions of the
// user's: a control file leaves them out, as reading it puts them back.
analysis_request project::request_to_write() const {
    analysis_request request = request_;
    request.inline_rules.erase(request.inline_rules.begin(),
                               request.inline_rules.begin() + static_cast<std::ptrdiff_t>(default_rules_));
    return request;
}

std::string project::control_file_text() const {
    if (banked_) return banked_->control_file_text();
    if (!result_.map) return {};
    return write_control_file({request_to_write(), result_.declared, *result_.map, program_.image,
                               symbols_, result_.labels, plan_ ? &*plan_ : nullptr,
                               have_decisions_ ? &decisions_ : nullptr});
}

std::string project::symbol_file_text() const {
    if (banked_) return banked_->symbol_file_text();
    return dir80_host::symbol_file_text(labels_by_address(symbols_, result_.labels));
}

std::string project::snapshot_text() const {
    constexpr uint32_t BANK = 0x4000;
    constexpr std::array<uint8_t, 3> BANKS_48K = {5, 2, 0};  // at 0x4000, 0x8000, 0xc000
    spectrum_state state;
    state.kind = settings_.emulation.machine.value_or(program_.machine);
    const bool big = state.kind == machine_kind::spectrum128;
    const std::optional<run_end_state>& emulated =
        result_.emulated ? result_.emulated->first_run_end : std::nullopt;
    if (settings_.emulation.emulate && emulated) {
        state.registers = emulated->registers;
        state.port_7ffd = emulated->paging;
        if (big) {
            state.banks = emulated->banks;
        } else {
            for (uint32_t slot = 1; slot < 4; ++slot) {
                const auto first = emulated->memory.begin() + slot * BANK;
                state.banks[BANKS_48K[slot - 1]].assign(first, first + BANK);
            }
        }
    } else {
        state.registers = program_.registers.value_or(cpu_registers{});
        if (big) {
            state.port_7ffd = program_.banks->port_7ffd;
            state.banks = program_.banks->ram;
        } else {
            for (uint32_t slot = 1; slot < 4; ++slot) {
                std::vector<uint8_t>& bank = state.banks[BANKS_48K[slot - 1]];
                bank.assign(BANK, 0);
                for (uint32_t i = 0; i < BANK; ++i) {
                    const uint32_t address = slot * BANK + i;
                    if (program_.image.loaded(address)) bank[i] = program_.image.byte(address);
                }
            }
        }
    }
    return snapshot_bytes(state, *settings_.output.snapshot, settings_.output.snapshot_file);
}

std::string project::execution_map_text() const {
    if (!result_.emulated) return {};
    // An execution map names the fixed part of a program with banks.
    if (banked_) return dir80_host::execution_map_text(banked_->fixed_executed());
    return dir80_host::execution_map_text(result_.emulated->executed);
}

}  // namespace dir80_host
