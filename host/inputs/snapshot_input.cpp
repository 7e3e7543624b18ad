// SPDX-License-Identifier: MIT
#include "inputs/snapshot_input.h"

#include <algorithm>
#include <array>
#include <memory>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/zx_library.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr uint32_t BANK_SIZE = 0x4000;
constexpr uint32_t BANK_COUNT = 8;

struct snap_free {
    const spectrum_functions* spectrum;
    void operator()(libspectrum_snap* snap) const { spectrum->snap_free(snap); }
};
using snap_pointer = std::unique_ptr<libspectrum_snap, snap_free>;

// The banks at 0x0000, 0x4000, 0x8000 and 0xc000 in the +2A/+3 all-RAM
// configurations, chosen by bits 1 and 2 of port 0x1ffd.
constexpr std::array<std::array<uint32_t, 4>, 4> ALL_RAM_BANKS = {{
    {0, 1, 2, 3},
    {4, 5, 6, 7},
    {4, 5, 6, 3},
    {4, 7, 6, 3},
}};

cpu_registers registers_of(const spectrum_functions& spectrum, libspectrum_snap* snap) {
    const auto pair = [](libspectrum_byte high, libspectrum_byte low) {
        return static_cast<uint16_t>(high << 8 | low);
    };
    cpu_registers r;
    r.af = pair(spectrum.snap_a(snap), spectrum.snap_f(snap));
    r.bc = spectrum.snap_bc(snap);
    r.de = spectrum.snap_de(snap);
    r.hl = spectrum.snap_hl(snap);
    r.af_alt = pair(spectrum.snap_a_(snap), spectrum.snap_f_(snap));
    r.bc_alt = spectrum.snap_bc_(snap);
    r.de_alt = spectrum.snap_de_(snap);
    r.hl_alt = spectrum.snap_hl_(snap);
    r.ix = spectrum.snap_ix(snap);
    r.iy = spectrum.snap_iy(snap);
    r.sp = spectrum.snap_sp(snap);
    r.pc = spectrum.snap_pc(snap);
    r.i = spectrum.snap_i(snap);
    r.r = spectrum.snap_r(snap);
    r.interrupt_mode = spectrum.snap_im(snap);
    r.iff1 = spectrum.snap_iff1(snap) != 0;
    r.iff2 = spectrum.snap_iff2(snap) != 0;
    return r;
}

// The bank placed in each 16 KiB slot; no value: the slot is not loaded.
using slot_banks = std::array<std::optional<uint32_t>, 4>;

slot_banks banks_in_view(const spectrum_functions& spectrum, libspectrum_snap* snap,
                         const input_request& request) {
    const int capabilities = spectrum.machine_capabilities(spectrum.snap_machine(snap));
    if (!(capabilities & *spectrum.MACHINE_CAPABILITY_128_MEMORY)) {
        if (request.page) {
            throw input_error(request.file + ": --page " + std::to_string(*request.page) +
                              ": a 48K snapshot has no RAM banks to page in");
        }
        // 48K snapshots keep 0x4000, 0x8000 and 0xc000 as banks 5, 2 and 0;
        // a 16K machine has only the first.
        if (spectrum.snap_machine(snap) == LIBSPECTRUM_MACHINE_16) {
            return {std::nullopt, 5, std::nullopt, std::nullopt};
        }
        return {std::nullopt, 5, 2, 0};
    }
    slot_banks slots = {std::nullopt, 5, 2, spectrum.snap_out_128_memoryport(snap) & 7u};
    const uint8_t plus3_port = spectrum.snap_out_plus3_memoryport(snap);
    if ((capabilities & *spectrum.MACHINE_CAPABILITY_PLUS3_MEMORY) && (plus3_port & 1)) {
        const auto& banks = ALL_RAM_BANKS[(plus3_port >> 1) & 3u];
        for (size_t slot = 0; slot < 4; ++slot) slots[slot] = banks[slot];
    }
    return slots;
}

slot_banks with_page(slot_banks slots, const input_request& request) {
    if (!request.page) return slots;
    if (*request.page >= BANK_COUNT) {
        throw input_error(request.file + ": --page " + std::to_string(*request.page) +
                          ": the snapshot's machine has RAM banks 0-7");
    }
    slots[3] = *request.page;
    return slots;
}

void load_banks(const spectrum_functions& spectrum, libspectrum_snap* snap, const slot_banks& slots,
                const input_request& request, memory_image& image) {
    for (uint32_t slot = 0; slot < 4; ++slot) {
        if (!slots[slot]) continue;
        const uint32_t bank = *slots[slot];
        const libspectrum_byte* bytes = spectrum.snap_pages(snap, static_cast<int>(bank));
        if (!bytes) {
            throw input_error(request.file + ": the snapshot holds no RAM bank " +
                              std::to_string(bank) + " for " + hex16(slot * BANK_SIZE));
        }
        image.load(slot * BANK_SIZE, bytes, BANK_SIZE, request.file,
                   request.file + " (bank " + std::to_string(bank) + ")");
    }
}

// Every RAM bank the snapshot holds, as the 128K pages them: 5 at 0x4000
// and 2 at 0x8000 in the image, the others switched at 0xc000, where the
// snapshot's port shows the one its PC and interrupt routine lie in.
void load_all_banks(const spectrum_functions& spectrum, libspectrum_snap* snap,
                    const input_request& request, const cpu_registers& registers,
                    loaded_program& program) {
    banked_image banked;
    banked.switching = switching_of(mapper_kind::spectrum128, BANK_COUNT);
    banked.bank_size = BANK_SIZE;
    banked.bytes.assign(static_cast<size_t>(BANK_COUNT) * BANK_SIZE, 0);
    banked.file = request.file;
    const uint8_t port = spectrum.snap_out_128_memoryport(snap);
    for (uint32_t bank = 0; bank < BANK_COUNT; ++bank) {
        const libspectrum_byte* bytes = spectrum.snap_pages(snap, static_cast<int>(bank));
        const bool fixed = bank == 5 || bank == 2;
        if (!bytes) {
            if (fixed || bank == (port & 7u)) {
                throw input_error(request.file + ": the snapshot holds no RAM bank " + std::to_string(bank) +
                                  " for " + hex16(fixed ? (bank == 5 ? 0x4000 : 0x8000) : 0xc000));
            }
            warn(request.file + ": the snapshot holds no RAM bank " + std::to_string(bank) + "; it is left out");
            continue;
        }
        std::copy(bytes, bytes + BANK_SIZE, banked.bytes.begin() + bank * BANK_SIZE);
        banked.list(static_cast<bank_id>(bank), bank == 5 ? 0 : bank == 2 ? 1 : 2, listed_by::machine);
        if (fixed) {
            program.image.load(bank == 5 ? 0x4000 : 0x8000, bytes, BANK_SIZE, request.file,
                               request.file + " (bank " + std::to_string(bank) + ")");
        }
    }
    program.banks_at_start = UNKNOWN_BANKS;
    program.banks_at_start[2] = static_cast<bank_id>(port & 7u);
    // The machine's paging as saved, for a run of all the banks.
    spectrum_banks paging;
    paging.port_7ffd = port;
    paging.shown_at_c000 = static_cast<uint8_t>(port & 7u);
    for (uint32_t bank = 0; bank < BANK_COUNT; ++bank) {
        if (banked.switching.listed_at[bank] == NOT_LISTED) continue;
        const uint8_t* bytes = banked.bank_bytes(static_cast<bank_id>(bank));
        paging.ram[bank].assign(bytes, bytes + BANK_SIZE);
    }
    program.banks = std::move(paging);
    program.banked = std::move(banked);
    const auto bank_of = [&](uint32_t address) {
        return resolve_bank(program.banked->switching, program.banks_at_start, address).bank;
    };
    const auto byte_at = [&](uint32_t address, bank_id bank) {
        if (bank == NO_BANK) return program.image.byte(address);
        return program.banked->bank_bytes(bank)[address - program.banked->switching.first_of(bank)];
    };
    const auto enter = [&](uint32_t address, const char* label) {
        const std::optional<bank_id> bank = bank_of(address);
        if (!bank) {
            warn(request.file + ": the " + label + " " + hex16(address) + " lies in bank " +
                 std::to_string(port & 7u) + ", which is listed at " +
                 hex16(program.banked->switching.first_of(static_cast<bank_id>(port & 7u))) + ": not traced");
            return;
        }
        program.entries.push_back({static_cast<uint16_t>(address), label, *bank});
    };
    enter(registers.pc, "snapshot_pc");
    const uint32_t vector = static_cast<uint32_t>(registers.i) << 8;
    if (registers.interrupt_mode == 2 && vector >= 0x4000 && (vector & 0x3fff) != 0x3fff) {
        const std::optional<bank_id> bank = bank_of(vector);
        if (bank) {
            const auto handler = static_cast<uint16_t>(byte_at(vector, *bank) | byte_at(vector + 1, *bank) << 8);
            enter(handler, "im2_handler");
        }
    }
}

}  // namespace

void load_snapshot(std::string_view content, const input_request& request,
                   loaded_program& program) {
    if (is_compressed(content)) {
        throw input_error(request.file + ": the snapshot is compressed; unpack it first");
    }
    const spectrum_functions& spectrum = spectrum_library(request.file);
    const libspectrum_id_t type = spectrum_file_type(content, request.file);
    libspectrum_class_t type_class = LIBSPECTRUM_CLASS_UNKNOWN;
    spectrum.identify_class(&type_class, type);
    if (type_class != LIBSPECTRUM_CLASS_SNAPSHOT) {
        throw input_error(request.file + ": not a snapshot that libspectrum knows");
    }
    // libspectrum's readers of the rarer snapshots (.sp, .snp, .zxs, +D)
    // read past the end of some damaged files.
    if (type != LIBSPECTRUM_ID_SNAPSHOT_SNA && type != LIBSPECTRUM_ID_SNAPSHOT_Z80 &&
        type != LIBSPECTRUM_ID_SNAPSHOT_SZX) {
        throw input_error(request.file +
                          ": dir80 reads .sna, .z80 and .szx snapshots only; convert this one "
                          "with snapconv (fuse-emulator-utils)");
    }
    // libspectrum's .z80 reader reads past the end of a file shorter than
    // the format's 30-byte header (.slt files are .z80 ones too).
    constexpr size_t Z80_HEADER = 30;
    if (type == LIBSPECTRUM_ID_SNAPSHOT_Z80 && content.size() < Z80_HEADER) {
        throw input_error(request.file + ": not a readable snapshot: " +
                          std::to_string(content.size()) + " bytes, shorter than the " +
                          std::to_string(Z80_HEADER) + "-byte header of a .z80 snapshot");
    }
    // A PC of 0 in the first header says a second header follows, its
    // length in the two bytes after the first; the reader trusts it too.
    if (type == LIBSPECTRUM_ID_SNAPSHOT_Z80 && content[6] == 0 && content[7] == 0) {
        const size_t second = content.size() < Z80_HEADER + 2
                                  ? 0
                                  : static_cast<uint8_t>(content[30]) |
                                        static_cast<size_t>(static_cast<uint8_t>(content[31])) << 8;
        if (content.size() < Z80_HEADER + 2 + second) {
            throw input_error(request.file + ": not a readable snapshot: " +
                              std::to_string(content.size()) +
                              " bytes, shorter than the headers of a .z80 snapshot say (" +
                              std::to_string(Z80_HEADER + 2 + second) + ")");
        }
    }
    const snap_pointer snap(spectrum.snap_alloc(), snap_free{&spectrum});
    if (spectrum.snap_read(snap.get(), spectrum_bytes(content), content.size(), type,
                           request.file.c_str()) != LIBSPECTRUM_ERROR_NONE) {
        const std::string message = take_spectrum_library_message();
        throw input_error(request.file + ": not a readable snapshot" +
                          (message.empty() ? "" : ": " + message));
    }
    take_spectrum_library_message();
    load_snap(snap.get(), request, program);
}

void load_snap(libspectrum_snap* snap, const input_request& request, loaded_program& program) {
    const spectrum_functions& spectrum = spectrum_library(request.file);
    const slot_banks paged = banks_in_view(spectrum, snap, request);
    const cpu_registers registers = registers_of(spectrum, snap);
    program.registers = registers;
    const int capabilities = spectrum.machine_capabilities(spectrum.snap_machine(snap));
    program.machine = (capabilities & *spectrum.MACHINE_CAPABILITY_128_MEMORY)
                          ? machine_kind::spectrum128
                          : machine_kind::spectrum48;
    // A 128K in its usual paging is every bank at once, unless one is asked for.
    if (program.machine == machine_kind::spectrum128 && !request.page && !request.one_bank &&
        paged[1] == 5u && paged[2] == 2u && paged[3]) {
        load_all_banks(spectrum, snap, request, registers, program);
        return;
    }
    const slot_banks slots = with_page(paged, request);
    load_banks(spectrum, snap, slots, request, program.image);

    if (program.machine == machine_kind::spectrum128 && slots[1] == 5u && slots[2] == 2u &&
        slots[3]) {
        spectrum_banks banks;
        banks.port_7ffd = spectrum.snap_out_128_memoryport(snap);
        banks.shown_at_c000 = static_cast<uint8_t>(*slots[3]);
        for (uint32_t bank = 0; bank < banks.ram.size(); ++bank) {
            const libspectrum_byte* bytes = spectrum.snap_pages(snap, static_cast<int>(bank));
            if (bytes) banks.ram[bank].assign(bytes, bytes + BANK_SIZE);
        }
        program.banks = std::move(banks);
    }

    // The snapshot's addresses mean its own banks: where --page shows
    // another bank, they point at other code.
    const auto as_paged = [&](uint32_t address) {
        return slots[address >> 14] == paged[address >> 14];
    };
    if (as_paged(registers.pc)) program.entries.push_back({registers.pc, "snapshot_pc"});
    // In mode 2 the interrupt jumps through the word at I*256 (+ the byte on
    // the data bus, which the vector tables of real programs make irrelevant).
    const uint32_t vector = static_cast<uint32_t>(registers.i) << 8;
    if (registers.interrupt_mode == 2 && as_paged(vector) && program.image.loaded(vector) &&
        program.image.loaded(vector + 1)) {
        const auto handler =
            static_cast<uint16_t>(program.image.byte(vector) | program.image.byte(vector + 1) << 8);
        if (as_paged(handler)) program.entries.push_back({handler, "im2_handler"});
    }
}

}  // namespace dir80_host
