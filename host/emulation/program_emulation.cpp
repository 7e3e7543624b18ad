// SPDX-License-Identifier: MIT
#include "emulation/program_emulation.h"

#include <unistd.h>

#include <algorithm>

#include "emulation/emulator.h"
#include "emulation/machine_kind.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

std::string how_it_ended(const run_report& report, const emulation_request& request) {
    const uint64_t limit = request.tstates;
    switch (report.end) {
        case run_end::time_bound:
            return "stopped after " + std::to_string(limit) + " T-states (--emulate-for)";
        case run_end::halted:
            return "halt at " + hex16(report.end_address) + " with nothing to end it";
        case run_end::endless_loop:
            return "endless loop at " + hex16(report.end_address);
        case run_end::nop_slide:
            return "ran astray into " + std::to_string(NOP_SLIDE) + " nops in a row at " +
                   hex16(report.end_address) + " (not listed as code)";
        case run_end::program_exit:
            return request.setup.cpm_program ? "the program returned to CP/M"
                                             : "the program returned to the BIOS";
    }
    return {};
}

std::vector<cpu_registers> starts_of(const memory_image& image, const emulation_request& request,
                                     std::ostream& messages) {
    std::vector<cpu_registers> starts;
    cpu_registers others;
    if (request.registers) {
        others = *request.registers;
        if (image.loaded(request.registers->pc)) {
            starts.push_back(*request.registers);
        } else {
            const bool more = std::any_of(request.entries.begin(), request.entries.end(),
                                          [&](uint16_t entry) { return image.loaded(entry); });
            messages << "dir80: the snapshot's PC " << hex16(request.registers->pc)
                     << " lies outside the image; "
                     << (more ? "emulation starts from the other entries\n"
                              : "with no other entry, nothing is emulated (give --entry)\n");
        }
    }
    for (const uint16_t entry : request.entries) {
        const bool known = std::any_of(starts.begin(), starts.end(),
                                       [&](const cpu_registers& s) { return s.pc == entry; });
        if (known) continue;
        others.pc = entry;
        starts.push_back(others);
    }
    return starts;
}

run_end_state end_state(const machine& m, const run_report& report) {
    run_end_state state;
    state.registers = report.registers;
    state.paging = m.paging();
    state.memory.resize(memory_image::SIZE);
    for (uint32_t a = 0; a < memory_image::SIZE; ++a)
        state.memory[a] = m.read(static_cast<uint16_t>(a));
    for (uint32_t bank = 0; bank < state.banks.size(); ++bank) {
        if (const uint8_t* bytes = m.ram_bank(bank))
            state.banks[bank].assign(bytes, bytes + 0x4000);
    }
    return state;
}

}  // namespace

emulation_findings emulate_program(const memory_image& image, const emulation_request& request,
                                   std::ostream& messages) {
    emulation_findings findings;
    emulator machine_runs(image, request.setup);
    const std::vector<cpu_registers> starts = starts_of(image, request, messages);
    if (!starts.empty() && machine_runs.stand_in_rom()) {
        messages << "dir80: no ROM at 0x0000-0x3fff (load one with --rom): interrupts run "
                    "ei; ret at 0x0038\n";
    }
    // On a terminal the progress line is rewritten in place, then cleared.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    bool progress_shown = false;
    const auto progress = [&](const run_report& so_far, uint64_t limit) {
        messages << "dir80: emulating from " << hex16(so_far.start) << ": " << so_far.tstates
                 << " of " << limit << " T-states" << (terminal ? "\r" : "\n") << std::flush;
        progress_shown = true;
    };
    for (const cpu_registers& start : starts) {
        const run_report report = machine_runs.run(start, request.tstates, progress);
        if (terminal && progress_shown) messages << "\033[K";
        progress_shown = false;
        messages << "dir80: emulation from " << hex16(start.pc) << " ("
                 << name_of(request.setup.kind) << "): " << report.instructions << " instructions, "
                 << report.tstates << " T-states; " << how_it_ended(report, request) << '\n';
        if (findings.runs == 0)
            findings.first_run_end = end_state(*machine_runs.last_machine(), report);
        ++findings.runs;
    }
    findings.executed = machine_runs.executed();
    findings.modified = machine_runs.modified();
    findings.rewritten = machine_runs.executed_rewritten();
    if (!findings.rewritten.empty()) {
        const bool one = findings.rewritten.size() == 1;
        messages << "dir80: " << findings.rewritten.size()
                 << (one ? " instruction ran" : " instructions ran")
                 << " from bytes the program wrote over the image's, "
                 << (one ? "at " : "the first at ") << hex16(findings.rewritten.front())
                 << "; the listing shows the loaded bytes\n";
    }
    return findings;
}

std::string execution_map_text(const std::vector<uint16_t>& executed) {
    std::string text;
    text.reserve(executed.size() * 7);
    for (const uint16_t address : executed) {
        text += hex16(address);
        text += '\n';
    }
    return text;
}

}  // namespace dir80_host
