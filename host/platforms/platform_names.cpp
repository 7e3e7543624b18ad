// SPDX-License-Identifier: MIT
#include "platforms/platform_names.h"

#include "platforms/cpm_names.h"
#include "platforms/msx_bios_names.h"
#include "platforms/msx_disk_names.h"
#include "platforms/msx_subrom_names.h"
#include "platforms/msx_work_area.h"

namespace dir80_host {

namespace {

bool holds(const memory_image& image, uint32_t address, uint8_t byte) {
    return image.loaded(address) && image.byte(address) == byte;
}

void add(std::vector<named_address>& names, const std::vector<platform_name>& table) {
    for (const platform_name& row : table) names.push_back({row.address, row.name});
}

}  // namespace

bool holds_msx_subrom(const memory_image& image) {
    return holds(image, 0x0000, 'C') && holds(image, 0x0001, 'D');
}

bool holds_msx_disk_rom(const memory_image& image) {
    constexpr uint8_t JP = 0xc3;
    if (!holds(image, 0x4000, 'A') || !holds(image, 0x4001, 'B')) return false;
    for (uint32_t entry = 0x4010; entry <= 0x401f; entry += 3) {
        if (!holds(image, entry, JP)) return false;
    }
    return true;
}

std::vector<named_address> platform_names(program_system system, const memory_image& image) {
    std::vector<named_address> names;
    switch (system) {
        case program_system::none:
            break;
        case program_system::cpm:
            add(names, cpm_names());
            break;
        case program_system::msx:
            add(names, holds_msx_subrom(image) ? msx_subrom_names() : msx_bios_names());
            if (holds_msx_disk_rom(image)) add(names, msx_disk_rom_names());
            add(names, msx_disk_system_names());
            add(names, msx_work_area_names());
            break;
    }
    return names;
}

}  // namespace dir80_host
