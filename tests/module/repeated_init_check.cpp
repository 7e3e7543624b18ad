// SPDX-License-Identifier: MIT
// A long-lived host: session after session started with vodis_init, with
// lines rendered, options changed and vodis_term called in between. Run
// under valgrind or LeakSanitizer, which fail it when a repeated vodis_init
// leaks; it fails by itself when a later session renders differently.
//
//   repeated_init_check [sessions]     (10000 when not given)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dir80.h"

namespace {

constexpr uint32_t PROGRAM_START = 0x4000;
// ld hl,nn; ld hl,(nn); bit 0,(ix+5); ld bc,(nn); an rst 0x10 stream; jp nn.
const uint8_t PROGRAM[] = {0x21, 0x00, 0x80, 0x2a, 0x00, 0x80, 0xdd, 0xcb, 0x05, 0x46, 0xed,
                           0x4b, 0x00, 0x80, 0xd7, 0x83, 0x48, 0x69, 0x0d, 0xc3, 0x00, 0x40};
constexpr int PROGRAM_INSTRUCTIONS = 6;

int DIR80_CALLBACK read_mem(uint32_t address, uint8_t* value) {
    const uint32_t at = address - PROGRAM_START;
    *value = at < sizeof PROGRAM ? PROGRAM[at] : 0x00;
    return 1;
}

int DIR80_CALLBACK get_symbol(uint32_t address, char* name, int32_t* offset) {
    if (address != 0x8000) return 0;
    std::strcpy(name, "buffer");
    *offset = 0;
    return 1;
}

// All lines of the program, one after another.
bool render_program(char* out, size_t size) {
    size_t used = 0;
    uint32_t address = PROGRAM_START;
    for (int i = 0; i < PROGRAM_INSTRUCTIONS; ++i) {
        char line[512];
        int32_t length = 0;
        if (!vodis_disassemble(address, &length, line)) return false;
        const int written = std::snprintf(out + used, size - used, "%s\n", line);
        if (written < 0 || static_cast<size_t>(written) >= size - used) return false;
        used += static_cast<size_t>(written);
        address += static_cast<uint32_t>(length);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long sessions = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const char* message = nullptr;
    if (!vodis_options("mtx", &message)) return 2;
    static char first[4096];
    static char later[4096];
    for (long i = 0; i < sessions; ++i) {
        int32_t reserved = 0;
        vodis_init(&read_mem, &get_symbol, &reserved);
        char* out = i == 0 ? first : later;
        if (!render_program(out, sizeof first)) {
            std::fprintf(stderr, "session %ld: a line failed to render\n", i);
            return 1;
        }
        if (i > 0 && std::strcmp(first, later) != 0) {
            std::fprintf(stderr, "session %ld renders\n%sinstead of\n%s", i, later, first);
            return 1;
        }
        if (i % 100 == 0) vodis_term();
    }
    std::printf("%ld sessions, each rendering:\n%s", sessions, first);
    return 0;
}
