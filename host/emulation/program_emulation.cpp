// SPDX-License-Identifier: MIT
#include "emulation/program_emulation.h"

#include <unistd.h>

#include <algorithm>

#include "emulation/cpm_bdos.h"
#include "emulation/emulator.h"
#include "emulation/inline_stubs.h"
#include "emulation/machine_kind.h"
#include "image/bank_address.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

// Runs told one by one; the rest are counted by how they ended.
constexpr size_t RUNS_TOLD = 16;

// Where a run was, with the bank it ran where its slot is switched.
std::string run_address_text(const machine& m, const emulation_request& request, uint16_t address) {
    const banked_image* banked = request.setup.banked;
    const std::optional<bank_byte> byte = m.bank_byte_at(address);
    if (banked == nullptr || !byte || !banked->switching.switched_at(address))
        return hex16(address);
    return bank_address_text(byte->bank, address);
}

// share: what the run was given; runs: how many share --emulate-for.
std::string how_it_ended(const run_report& report, const emulation_request& request, uint64_t share,
                         size_t runs, const machine& m) {
    const auto hex16 = [&](uint16_t address) { return run_address_text(m, request, address); };
    switch (report.end) {
        case run_end::time_bound:
            if (runs == 1) {
                return "stopped after " + std::to_string(share) + " T-states (--emulate-for)";
            }
            return "stopped at its share of --emulate-for, " + std::to_string(share) + " T-states";
        case run_end::halted:
            return "halt at " + hex16(report.end_address) + " with nothing to end it";
        case run_end::endless_loop:
            return "endless loop at " + hex16(report.end_address);
        case run_end::nop_slide:
            return "ran astray into " + std::to_string(NOP_SLIDE) + " nops in a row at " +
                   hex16(report.end_address) + " (not listed as code)";
        case run_end::program_exit:
            if (request.setup.cpm_program) return "the program returned to CP/M";
            return report.start == 0 ? "the program went back to the reset"
                                     : "the program returned to the BIOS";

    }
    return {};
}

// "200 halted, 40 at their share's end": how the runs not told one by one
// ended, each kind once.
std::string endings_of(const std::vector<run_end>& endings) {
    const struct {
        run_end end;
        const char* text;
    } kinds[] = {
        {run_end::halted, "halted"},
        {run_end::endless_loop, "in an endless loop"},
        {run_end::program_exit, "returned to the system"},
        {run_end::nop_slide, "ran astray into nops"},
        {run_end::time_bound, "stopped at their share"},
    };
    std::string text;
    for (const auto& kind : kinds) {
        const auto count = std::count(endings.begin(), endings.end(), kind.end);
        if (count == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind.text;
    }
    return text;
}

struct run_start {
    cpu_registers registers;
    bank_id bank = NO_BANK;  // the bank of its slot it starts in, where it says
};

std::vector<run_start> starts_of(const memory_image& image, const emulation_request& request,
                                 std::ostream& messages) {
    std::vector<run_start> starts;
    cpu_registers others;
    if (request.registers) {
        others = *request.registers;
        const bool in_bank = request.setup.banked &&
                             request.setup.banked->switching.slot_of(request.registers->pc) >= 0;
        if (image.loaded(request.registers->pc) || in_bank) {
            starts.push_back({*request.registers});
        } else {
            const bool more = std::any_of(request.entries.begin(), request.entries.end(),
                                          [&](uint16_t entry) { return image.loaded(entry); });
            messages << "dir80: the snapshot's PC " << hex16(request.registers->pc)
                     << " lies outside the image; "
                     << (more ? "emulation starts from the other entries\n"
                              : "with no other entry, nothing is emulated (give --entry)\n");
        }
    }
    for (size_t i = 0; i < request.entries.size(); ++i) {
        const uint16_t entry = request.entries[i];
        const bank_id bank = i < request.entry_banks.size() ? request.entry_banks[i] : NO_BANK;
        const bool known = std::any_of(starts.begin(), starts.end(), [&](const run_start& s) {
            return s.registers.pc == entry && (s.bank == bank || s.bank == NO_BANK);
        });
        if (known) continue;
        others.pc = entry;
        starts.push_back({others, bank});
    }
    return starts;
}

// Where a run starts, with the bank of a switched slot it starts in.
std::string start_text(const run_start& start, const emulation_request& request) {
    const uint16_t pc = start.registers.pc;
    const banked_image* banked = request.setup.banked;
    bank_id bank = start.bank;
    if (bank == NO_BANK && banked != nullptr && banked->switching.switched_at(pc)) {
        bank = request.setup.start_banks[static_cast<size_t>(banked->switching.slot_of(pc))];
    }
    return bank_address_text(bank, pc);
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

// A program's console output as lines of the messages: CR LF and a lone CR
// end a line, and other control characters are spelled out, so that the
// terminal shows what the program wrote without obeying it.
std::string console_lines(const std::string& output) {
    std::string shown;
    constexpr char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < output.size(); ++i) {
        const auto c = static_cast<unsigned char>(output[i]);
        if (c == '\r') {
            if (i + 1 >= output.size() || output[i + 1] != '\n') shown += '\n';
        } else if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xf];
        }
    }
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    return shown;
}

}  // namespace

emulation_findings emulate_program(const memory_image& image, const emulation_request& request,
                                   std::ostream& messages) {
    emulation_findings findings;
    inline_stubs stubs(request.stub_rules);
    cpm_bdos bdos(request.cpm_version, request.console_input);
    std::vector<system_calls*> calls;
    if (!request.stub_rules.empty()) calls.push_back(&stubs);
    if (request.setup.cpm_program) calls.push_back(&bdos);
    emulator machine_runs(image, request.setup, calls);
    const std::vector<run_start> starts = starts_of(image, request, messages);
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
    // One budget for every run: each gets an equal share of what is left,
    // so that what a short run leaves goes to the runs after it. A run may
    // pass its share by its last instruction and an interrupt.
    uint64_t left = request.tstates;
    uint64_t spent = 0;
    std::vector<run_end> untold;
    for (size_t i = 0; i < starts.size(); ++i) {
        const run_start& begin = starts[i];
        const cpu_registers& start = begin.registers;
        if (left == 0) {
            messages << "dir80: emulation: the " << request.tstates
                     << " T-states of --emulate-for ran out before the runs from "
                     << starts.size() - i << (starts.size() - i == 1 ? " entry" : " entries")
                     << ", the first " << start_text(begin, request)
                     << ", which are not emulated\n";
            break;
        }
        const uint64_t share = std::max<uint64_t>(1, left / (starts.size() - i));
        bdos.restart();
        bank_state banks = UNKNOWN_BANKS;
        if (begin.bank != NO_BANK) {
            const int slot = request.setup.banked->switching.slot_of(start.pc);
            if (slot >= 0) banks[static_cast<size_t>(slot)] = begin.bank;
        }
        machine_runs.start_banks(banks);
        const run_report report = machine_runs.run(start, share, progress);
        if (terminal && progress_shown) messages << "\033[K";
        progress_shown = false;
        spent += report.tstates;
        left -= std::min(left, report.tstates);
        if (findings.runs == 0)
            findings.first_run_end = end_state(*machine_runs.last_machine(), report);
        if (report.end == run_end::halted) findings.final_halts.push_back(report.end_address);
        ++findings.runs;
        if (i >= RUNS_TOLD) {
            untold.push_back(report.end);
            continue;
        }
        messages << "dir80: emulation from " << start_text(begin, request) << " ("
                 << name_of(request.setup.kind) << "): " << report.instructions
                 << (report.instructions == 1 ? " instruction, " : " instructions, ")
                 << report.tstates << " T-states; "
                 << how_it_ended(report, request, share, starts.size(),
                                 *machine_runs.last_machine())
                 << '\n';
        if (request.show_console && request.setup.cpm_program) {
            const std::string& output = bdos.console_output();
            messages << "dir80: console output of the run from " << hex16(start.pc)
                     << (output.empty() ? ": none\n" : ":\n") << console_lines(output);
        }
    }
    if (!untold.empty()) {
        messages << "dir80: emulation: " << untold.size() << " more "
                 << (untold.size() == 1 ? "run: " : "runs: ") << endings_of(untold) << '\n';
    }
    if (starts.size() > 1) {
        messages << "dir80: emulation: " << findings.runs << (findings.runs == 1 ? " run" : " runs")
                 << " spent " << spent << " of the " << request.tstates
                 << " T-states of --emulate-for\n";
    }
    findings.executed = machine_runs.executed();
    findings.modified = machine_runs.modified();
    findings.rewritten = machine_runs.executed_rewritten();
    findings.bank_executed = machine_runs.bank_executed();
    findings.bank_modified = machine_runs.bank_modified();
    findings.bank_rewritten = machine_runs.bank_rewritten();
    if (!findings.rewritten.empty()) {
        const bool one = findings.rewritten.size() == 1;
        messages << "dir80: " << findings.rewritten.size()
                 << (one ? " instruction ran" : " instructions ran")
                 << " from bytes the program wrote over the image's, "
                 << (one ? "at " : "the first at ") << hex16(findings.rewritten.front())
                 << "; the listing shows the loaded bytes\n";
    }
    if (!findings.bank_rewritten.empty()) {
        const bank_mark& first = findings.bank_rewritten.front();
        const bank_slot& slot = request.setup.banked->switching.slots[first.slot];
        const bool one = findings.bank_rewritten.size() == 1;
        messages << "dir80: " << findings.bank_rewritten.size()
                 << (one ? " instruction ran" : " instructions ran")
                 << " from bytes the program wrote over a bank's, "
                 << (one ? "at " : "the first at ")
                 << bank_address_text(first.bank, slot.first + first.offset)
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
