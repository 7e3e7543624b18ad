// SPDX-License-Identifier: MIT
#include "project/msx_setup.h"

#include <sys/stat.h>

#include <array>

#include "errors.h"
#include "inputs/file_reading.h"

namespace dir80_host {

const char* const CBIOS_MAIN_ROM = "/usr/share/cbios/cbios_main_msx1.rom";
const char* const CBIOS_LOGO_ROM = "/usr/share/cbios/cbios_logo_msx1.rom";

namespace {

constexpr uint32_t SLOT_PAGE = machine::PAGE_SIZE;
constexpr uint16_t RESET = 0x0000;

bool image_holds_bios(const memory_image& image) {
    const std::optional<uint32_t> first = image.next_loaded(0);
    return first && *first < SLOT_PAGE;
}

bool exists(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0;
}

std::vector<uint8_t> bytes_of(const std::string& content) {
    return std::vector<uint8_t>(content.begin(), content.end());
}

// The image's 32 KiB from 0x0000, unloaded bytes read as 0xff.
std::vector<uint8_t> image_bios(const memory_image& image) {
    std::vector<uint8_t> bytes(2 * SLOT_PAGE, 0xff);
    for (uint32_t address = 0; address < bytes.size(); ++address) {
        if (image.loaded(address)) bytes[address] = image.byte(address);
    }
    return bytes;
}

// The program runs from the entries to its routines with the cartridge
// shown where it lies, the BIOS at pages 0 and 1 elsewhere, the RAM above.
uint8_t entry_slots(const loaded_program& program) {
    std::array<uint8_t, 4> slot = {0, 0, 3, 3};
    if (program.cartridge) {
        for (uint32_t page = program.cartridge->first / SLOT_PAGE;
             page <= program.cartridge->last / SLOT_PAGE && page < 4; ++page) {
            slot[page] = 1;
        }
    }
    return static_cast<uint8_t>(slot[0] | slot[1] << 2 | slot[2] << 4 | slot[3] << 6);
}

}  // namespace

void prepare_msx_machine(const loaded_program& program, const std::string& rom_file,
                         machine_setup& setup) {
    const bool own_bios = image_holds_bios(program.image);
    if (own_bios && !rom_file.empty()) {
        throw usage_error("--rom " + rom_file +
                          ": the image holds the MSX BIOS at 0x0000 already");
    }
    std::vector<uint8_t> bios;
    if (own_bios) {
        bios = image_bios(program.image);
    } else if (!rom_file.empty()) {
        const std::string content =
            read_file(rom_file, {2 * SLOT_PAGE, "an MSX BIOS for slot 0 holds at most 32 KiB"});
        if (content.empty()) throw input_error(rom_file + ": the file is empty");
        bios = bytes_of(content);
        setup.msx_bios = bios;
    } else {
        if (!exists(CBIOS_MAIN_ROM)) {
            throw input_error(std::string("--machine msx needs a BIOS: C-BIOS's main ROM (Debian's "
                                          "package cbios) is not installed at ") +
                              CBIOS_MAIN_ROM + "; give --rom FILE");
        }
        bios = bytes_of(read_file(CBIOS_MAIN_ROM));
        setup.msx_bios = bios;
    }
    // C-BIOS's main ROM shows its logo from a ROM of its own in slot 0.
    if (exists(CBIOS_MAIN_ROM) && exists(CBIOS_LOGO_ROM)) {
        std::vector<uint8_t> cbios = bytes_of(read_file(CBIOS_MAIN_ROM));
        cbios.resize(2 * SLOT_PAGE, 0xff);
        bios.resize(2 * SLOT_PAGE, 0xff);
        if (bios == cbios) {
            const std::string logo = read_file(CBIOS_LOGO_ROM, {SLOT_PAGE, "a logo ROM holds 16 KiB"});
            if (logo.size() == SLOT_PAGE) setup.msx_slot0_page2 = bytes_of(logo);
        }
    }
    setup.cartridge = program.cartridge;
    setup.msx_entry_slots = entry_slots(program);
}

std::vector<uint16_t> msx_run_starts(const loaded_program& program,
                                     const std::vector<uint16_t>& entries) {
    if (!program.cartridge || image_holds_bios(program.image)) return entries;
    std::vector<uint16_t> starts = {RESET};
    for (const uint16_t entry : entries) {
        if (entry != RESET && entry != program.started_by_bios) starts.push_back(entry);
    }
    return starts;
}

}  // namespace dir80_host
