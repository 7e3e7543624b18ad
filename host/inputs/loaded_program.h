// SPDX-License-Identifier: MIT
// Everything the inputs give beyond their bytes: the entry points a format
// names (a snapshot's PC, a cartridge header's routines), the processor's
// registers when a snapshot holds them, and the machine the bytes run on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/address_range.h"
#include "image/banked_image.h"
#include "image/memory_image.h"

namespace dir80_host {

enum class machine_kind : uint8_t { plain, spectrum48, spectrum128, msx };

// The system software a program calls, where its format says so.
enum class program_system : uint8_t { none, cpm, msx };

// An entry point with the label it gets where no symbol names it.
struct named_entry {
    uint16_t address;
    std::string label;  // empty: the tracer's own label
    bank_id bank = NO_BANK;  // of a banked program: the switched bank it lies in
};

struct cpu_registers {
    uint16_t af = 0, bc = 0, de = 0, hl = 0;
    uint16_t af_alt = 0, bc_alt = 0, de_alt = 0, hl_alt = 0;
    uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
    uint8_t i = 0, r = 0;
    uint8_t interrupt_mode = 0;
    bool iff1 = false, iff2 = false;
};

// A name a format gives an address that is not an entry point, such as the
// CP/M BDOS at 0x0005 or an MSX cartridge's BASIC text.
struct named_address {
    uint16_t address;
    std::string name;
    bank_id bank = NO_BANK;
};

// Bytes whose meaning the format fixes, such as a cartridge header.
enum class known_data : uint8_t { bytes, text, words };

struct known_block {
    uint16_t first;
    uint32_t length;  // in bytes
    known_data kind;
    bank_id bank = NO_BANK;
};

// A 128K snapshot's paged memory, for running it: port 0x7ffd as saved, the
// bank the image shows at 0xc000 (--page may show another than the paged
// one) and the eight RAM banks, 16 KiB each (empty where the snapshot holds
// none).
struct spectrum_banks {
    uint8_t port_7ffd = 0;
    uint8_t shown_at_c000 = 0;
    std::array<std::vector<uint8_t>, 8> ram;
};

// A tape to run through the machine's own loaders (--load), whole, as read.
struct tape_to_run {
    std::string file;
    std::string content;
};

struct loaded_program {
    memory_image image;
    std::vector<named_entry> entries;
    std::vector<named_address> labels;
    std::vector<known_block> blocks;  // ordered by address
    std::optional<cpu_registers> registers;  // a snapshot's
    machine_kind machine = machine_kind::plain;
    program_system system = program_system::none;
    std::optional<spectrum_banks> banks;  // a 128K snapshot's
    std::optional<tape_to_run> tape;
    uint32_t tapes_read = 0;  // tapes read for their CODE files, not run
    // Memory beyond 64 KiB: the banks of switched slots, which image leaves
    // out (it holds the fixed part), and the mapper; the banks each path
    // starts with.
    std::optional<banked_image> banked;
    bank_state banks_at_start = UNKNOWN_BANKS;
    // What the run should tell the user about the inputs (blocks of a tape
    // left out, and why; the mapper a MegaROM's code shows), one line each.
    std::vector<std::string> notes;
    // An MSX cartridge's ROM, and the entry its machine's BIOS calls by
    // itself once it has started (INIT).
    std::optional<address_range> cartridge;
    std::optional<uint16_t> started_by_bios;
};

}  // namespace dir80_host
