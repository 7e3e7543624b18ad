// SPDX-License-Identifier: MIT
// One linear pass over one of the benchmark's images, for a profiler:
//   valgrind --tool=callgrind dir80_profile_pass IMAGE OPTIONS [z80ex]
// IMAGE is random, code, opense_rom or cbios_rom; OPTIONS an option text
// ("" for the defaults, which come with the naming host). With z80ex the
// pass goes through z80ex_dasm instead. Prints the instructions rendered,
// by which a profile's counts divide into a cost per instruction.
#include <z80ex/z80ex_dasm.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dir80.h"
#include "hosts.h"
#include "sample_images.h"

namespace {

using namespace dir80_bench;

bool load_image(const std::string& name) {
    if (name == "random") return fill_random(memory, 0x5eed0001), true;
    if (name == "code") return fill_code_like(memory, 0x5eed0002), true;
    if (name == "opense_rom") return fill_from_rom(memory, SPECTRUM_ROM);
    if (name == "cbios_rom") return fill_from_rom(memory, MSX_ROM);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !load_image(argv[1])) {
        std::fprintf(
            stderr, "usage: dir80_profile_pass random|code|opense_rom|cbios_rom OPTIONS [z80ex]\n");
        return 2;
    }
    const bool z80ex = argc > 3 && std::strcmp(argv[3], "z80ex") == 0;
    const char* message = nullptr;
    if (!vodis_options(argv[2], &message)) {
        std::fprintf(stderr, "%s\n", message);
        return 2;
    }
    int32_t reserved = 0;
    vodis_init(module_read_mem, *argv[2] ? no_symbols : one_name_in_sixteen, &reserved);
    char line[512];
    long instructions = 0;
    for (uint32_t address = 0; address < 65536; ++instructions) {
        if (z80ex) {
            int t_states;
            int t_states2;
            address += static_cast<uint32_t>(z80ex_dasm(line, sizeof line, 0, &t_states, &t_states2,
                                                        z80ex_read_byte,
                                                        static_cast<uint16_t>(address), nullptr));
            continue;
        }
        int32_t length;
        if (!vodis_disassemble(address, &length, line)) return 1;
        address += static_cast<uint32_t>(length);
    }
    std::printf("%ld instructions\n", instructions);
    return 0;
}
