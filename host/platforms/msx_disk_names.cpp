// SPDX-License-Identifier: MIT
#include "platforms/msx_disk_names.h"

namespace dir80_host {

const std::vector<platform_name>& msx_disk_system_names() {
    static const std::vector<platform_name> names = {
        {0xf323, "DISKVE"},  // a word: the address of the disk error handler's address
        {0xf325, "BREAKV"},  // a word: the address of the abort routine's address
        {0xf341, "RAMAD0"},  // the slot of the RAM in page 0
        {0xf342, "RAMAD1"},
        {0xf343, "RAMAD2"},
        {0xf344, "RAMAD3"},
        {0xf37d, "BDOS"},
    };
    return names;
}

// The driver's jump table, right after the ROM's header.
const std::vector<platform_name>& msx_disk_rom_names() {
    static const std::vector<platform_name> names = {
        {0x4010, "DSKIO"},
        {0x4013, "DSKCHG"},
        {0x4016, "GETDPB"},
        {0x4019, "CHOICE"},
        {0x401c, "DSKFMT"},
        {0x401f, "DRVOFF"},
    };
    return names;
}

}  // namespace dir80_host
