// SPDX-License-Identifier: MIT
#include "inputs/zx_rom.h"

#include <cstdlib>
#include <fstream>

#include "errors.h"
#include "inputs/file_reading.h"

namespace dir80_host {

namespace {

constexpr size_t ROM_SIZE = 0x4000;
constexpr read_limit ROM_LIMIT = {ROM_SIZE, "a Spectrum ROM holds 16384 bytes"};

bool exists(const std::string& path) { return std::ifstream(path).good(); }

std::vector<uint8_t> rom_file(const std::string& path) {
    const std::string content = read_file(path, ROM_LIMIT);
    if (content.size() != ROM_SIZE) {
        throw input_error(path + ": a Spectrum ROM holds 16384 bytes; this one holds " +
                          std::to_string(content.size()));
    }
    return std::vector<uint8_t>(content.begin(), content.end());
}

std::string open_se() { return spectrum_rom_folder() + "/opense.rom"; }
std::string open_se_stub() { return spectrum_rom_folder() + "/opense-stub.rom"; }

}  // namespace

std::string spectrum_rom_folder() {
    const char* folder = std::getenv("DIR80_SPECTRUM_ROMS");
    return folder && *folder ? folder : DIR80_SPECTRUM_ROM_FOLDER;
}

bool free_spectrum_rom_installed() { return exists(open_se()); }

std::optional<spectrum_roms> free_spectrum_roms(machine_kind kind) {
    if (!free_spectrum_rom_installed()) return std::nullopt;
    spectrum_roms roms;
    roms.rom = rom_file(open_se());
    roms.name = "OpenSE BASIC (opense-basic)";
    // On a 128K the stub in ROM 0 pages OpenSE BASIC in as ROM 1, its
    // paging left open for the programs that use the 128K's memory.
    if (kind == machine_kind::spectrum128 && exists(open_se_stub())) {
        roms.other_rom = std::move(roms.rom);
        roms.rom = rom_file(open_se_stub());
        roms.name = "OpenSE BASIC and its 128K stub (opense-basic)";
    }
    return roms;
}

}  // namespace dir80_host
