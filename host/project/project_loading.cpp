// SPDX-License-Identifier: MIT
// Loading a tape as the machine does: the tape that the inputs kept whole
// runs through its own loaders on the emulated Spectrum, and the machine as
// the program starts becomes the image, with its registers, its paging
// and its entry; the instructions the loaders ran count as emulated code.
#include <unistd.h>

#include <cstdio>

#include "emulation/machine_kind.h"
#include "emulation/tape_loading.h"
#include "errors.h"
#include "image/numbers.h"
#include "inputs/zx_rom.h"
#include "inputs/tape_file.h"
#include "inputs/tape_input.h"
#include "project/project.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr uint32_t FIRST_RAM = 0x4000;
constexpr uint32_t BANK = 0x4000;
constexpr double CLOCK = 3500000.0;  // the T-states of a second of tape

// The 48K ROM's reports, by their code (its ERR_NR system variable plus one).
constexpr const char* const REPORTS[] = {
    "0 OK",
    "1 NEXT without FOR",
    "2 Variable not found",
    "3 Subscript wrong",
    "4 Out of memory",
    "5 Out of screen",
    "6 Number too big",
    "7 RETURN without GOSUB",
    "8 End of file",
    "9 STOP statement",
    "A Invalid argument",
    "B Integer out of range",
    "C Nonsense in BASIC",
    "D BREAK - CONT repeats",
    "E Out of DATA",
    "F Invalid file name",
    "G No room for line",
    "H STOP in INPUT",
    "I FOR without NEXT",
    "J Invalid I/O device",
    "K Invalid colour",
    "L BREAK into program",
    "M RAMTOP no good",
    "N Statement lost",
    "O Invalid stream",
    "P FN without DEF",
    "Q Parameter error",
    "R Tape loading error",
};

std::string seconds(uint64_t tstates) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(tstates) / CLOCK);
    return text;
}

// "0-3, 5": the blocks listed, runs together.
std::string block_runs(const std::vector<size_t>& blocks) {
    std::string text;
    for (size_t i = 0; i < blocks.size(); ++i) {
        size_t last = i;
        while (last + 1 < blocks.size() && blocks[last + 1] == blocks[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(blocks[i]);
        if (last != i) text += "-" + std::to_string(blocks[last]);
        i = last;
    }
    return text;
}

std::string blocks_phrase(const std::vector<size_t>& blocks, const std::string& how) {
    if (blocks.empty()) return "";
    return (blocks.size() == 1 ? "block " : "blocks ") + block_runs(blocks) + " " + how;
}

std::string fate_text(block_fate fate, const tape_loading_result& loaded) {
    switch (fate) {
        case block_fate::not_reached:
            if (loaded.program_found) return "the program started without reading it";
            return loaded.end == loading_end::time_bound ? "loading stopped before it"
                                                         : "no loader read it";
        case block_fate::passed_over:
            return "the ROM's loader passed over it (another flag, or a bad checksum)";
        case block_fate::cut_short:
            return "the loader stopped listening during it";
        case block_fate::delivered:
        case block_fate::played:
            break;
    }
    return "";
}

std::vector<uint8_t> bytes_of(const memory_image& image, uint32_t first, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = image.byte(first + i);
    return bytes;
}

}  // namespace

bool project::tapes_run_on_machine() const {
    const std::optional<bool>& load = settings_.emulation.load_tapes;
    if (!settings_.input.tape_blocks.empty()) {
        if (load.value_or(false)) {
            throw usage_error(
                "--tape-block reads the blocks it chooses, and --load runs the tape: "
                "give one of them");
        }
        return false;
    }
    if (!load.value_or(true)) return false;
    const bool rom = !settings_.input.rom_file.empty() || free_spectrum_rom_installed();
    if (!rom && load) {
        throw usage_error(std::string("--load runs the tape on a Spectrum, which needs its ROM: ") +
                          HOW_TO_GET_A_ROM);
    }
    return rom;
}

void project::run_tape_on_machine() {
    const tape_to_run run = std::move(*program_.tape);
    program_.tape.reset();
    tape_file tape(run.content, run.file);
    const machine_kind kind = settings_.emulation.machine.value_or(program_.machine);
    if (!is_spectrum(kind)) {
        throw usage_error("--machine " + std::string(name_of(kind)) +
                          " cannot load a tape: give spectrum48 or spectrum128, or --no-load");
    }

    tape_loading_setup setup;
    setup.kind = kind;
    if (!settings_.input.rom_file.empty()) {
        const memory_image& image = program_.image;
        for (uint32_t a = 0; a < BANK; ++a) {
            if (!image.loaded(a)) {
                throw input_error(settings_.input.rom_file +
                                  ": loading a tape needs a whole 16 KiB Spectrum ROM");
            }
        }
        setup.rom = bytes_of(image, 0, BANK);
        machine_rom_name_ = settings_.input.rom_file;
    } else {
        const std::optional<spectrum_roms> roms = free_spectrum_roms(kind);
        if (!roms) {
            throw usage_error(std::string("loading a tape needs a Spectrum ROM: ") +
                              HOW_TO_GET_A_ROM);
        }
        setup.rom = roms->rom;
        setup.other_rom = roms->other_rom;
        machine_rom_name_ = roms->name;
        machine_roms_ = *roms;
    }
    // --emulate-for bounds --emulate's runs where there are any.
    if (settings_.emulation.tstates_given && !settings_.emulation.emulate) {
        setup.limit = settings_.emulation.tstates;
    }

    const bool terminal = isatty(STDERR_FILENO) != 0;
    bool shown = false;
    const size_t block_count = tape.blocks().size();
    const auto progress = [&](uint64_t, size_t block, uint64_t tape_tstates) {
        messages_ << "dir80: loading " << run.file << ": block " << std::min(block, block_count - 1)
                  << " of " << block_count << ", " << seconds(tape_tstates) << " of tape"
                  << (terminal ? "\r" : "\n") << std::flush;
        shown = true;
    };
    const tape_loading_result loaded = load_through_machine(tape, setup, progress);
    if (terminal && shown) messages_ << "\033[K";

    take_loaded_machine(loaded, kind, run.file);
    tell_loading(tape, loaded, kind);
}

void project::take_loaded_machine(const tape_loading_result& loaded, machine_kind kind,
                                  const std::string& file) {
    program_.machine = kind;
    program_.registers = loaded.registers;
    uint8_t shown_bank = loaded.port_7ffd & 7u;
    if (kind == machine_kind::spectrum128) {
        if (settings_.input.page) {
            if (*settings_.input.page > 7) {
                throw usage_error("--page " + std::to_string(*settings_.input.page) +
                                  ": the 128K has RAM banks 0-7");
            }
            shown_bank = static_cast<uint8_t>(*settings_.input.page);
        }
        spectrum_banks banks;
        banks.port_7ffd = loaded.port_7ffd;
        banks.shown_at_c000 = shown_bank;
        banks.ram = loaded.banks;
        program_.banks = std::move(banks);
    } else if (settings_.input.page) {
        throw usage_error("--page " + std::to_string(*settings_.input.page) +
                          ": a tape loaded on the 48K has no RAM banks to page in");
    }
    std::vector<uint8_t> memory = loaded.memory;
    if (kind == machine_kind::spectrum128) {
        const std::vector<uint8_t>& bank = loaded.banks[shown_bank];
        std::copy(bank.begin(), bank.end(), memory.begin() + 2 * BANK);
    }
    program_.image.load(FIRST_RAM, memory.data(), memory.size(), file, file + " (as loaded)");

    const uint16_t pc = loaded.registers.pc;
    const bool paged_as_loaded = pc < 0xc000 || shown_bank == (loaded.port_7ffd & 7u);
    if (loaded.program_found && pc >= FIRST_RAM && paged_as_loaded) {
        // The BASIC loader's USR there names the same start.
        for (named_entry& entry : program_.entries) {
            if (entry.address == pc) entry.label.clear();
        }
        program_.entries.insert(program_.entries.begin(), {pc, "tape_start"});
    }
    loader_code_.clear();
    for (const auto& [address, opcode] : loaded.loader_code) {
        if (address >= 0xc000 && shown_bank != (loaded.port_7ffd & 7u)) continue;
        if (program_.image.loaded(address) && program_.image.byte(address) == opcode &&
            address != pc) {
            loader_code_.push_back(address);
        }
    }
}

void project::tell_loading(const tape_file& tape, const tape_loading_result& loaded,
                           machine_kind kind) const {
    const std::string& file = tape.file();
    std::vector<size_t> delivered, played;
    std::vector<std::string> why(loaded.blocks.size());
    for (size_t i = 0; i < loaded.blocks.size(); ++i) {
        const block_fate fate = loaded.blocks[i];
        if (fate == block_fate::delivered) delivered.push_back(i);
        if (fate == block_fate::played) played.push_back(i);
        if (carries_data(tape.blocks()[i]) && fate != block_fate::delivered &&
            fate != block_fate::played) {
            why[i] = tape_block_subject(tape, i) + ": " + fate_text(fate, loaded);
        }
    }
    std::string how = blocks_phrase(delivered, "through the ROM's LD-BYTES");
    const std::string from_signal = blocks_phrase(played, "from the tape's signal");
    if (!from_signal.empty()) how += (how.empty() ? "" : ", ") + from_signal;
    if (how.empty()) how = "no block loaded";
    std::string line = "dir80: " + file + ": loaded on the " + std::string(name_of(kind)) +
                       " with " + machine_rom_name_ + ": " + how;
    if (loaded.tape_tstates > 0) line += " (" + seconds(loaded.tape_tstates) + " of tape)";
    if (loaded.program_found) {
        line += "; the program starts at " + hex16(loaded.registers.pc);
        if (kind == machine_kind::spectrum128) {
            std::string port = "0x";
            append_hex2(port, loaded.port_7ffd);
            line += " (port 0x7ffd " + port + ")";
        }
    }
    messages_ << line << '\n';
    const std::string note = blocks_not_loaded(file, why);
    if (!note.empty()) messages_ << "dir80: note: " << note << '\n';
    if (loaded.program_found && loaded.end != loading_end::time_bound) return;

    std::string trouble;
    if (loaded.end == loading_end::time_bound) {
        trouble =
            "loading stopped after " + std::to_string(loaded.limit) + " T-states (--emulate-for)";
        trouble +=
            loaded.program_found ? ", the program started already" : ", before any program started";
    } else if (!loaded.load_typed) {
        trouble = "the ROM never came to its editor to take LOAD \"\" (is it a Spectrum ROM?)";
    } else if (loaded.rom_never_loaded) {
        trouble = "no loader ever read the tape";
    } else {
        trouble = "no program started: the loaders stopped reading the tape";
    }
    const uint8_t report = loaded.basic_report;
    if (loaded.load_typed && report != 0 && report < sizeof REPORTS / sizeof REPORTS[0]) {
        trouble += std::string("; the ROM reports \"") + REPORTS[report] + "\"";
    }
    if (!loaded.program_found) trouble += "; the image is the memory as it was then";
    warn(file + ": " + trouble);
}

}  // namespace dir80_host
