// SPDX-License-Identifier: MIT
// A host written in C against the installed dir80.h and libdir80, built by
// the install test through CMake's find_package and through pkg-config.
#include <stdio.h>
#include <string.h>

#include "dir80.h"
#include "dir80_version.h"

static uint8_t memory[65536];

static int DIR80_CALLBACK read_mem(uint32_t address, uint8_t *value) {
    *value = memory[address & 0xffff];
    return 1;
}

static int DIR80_CALLBACK get_symbol(uint32_t address, char *name, int32_t *offset) {
    if (address != 0x8000) return 0;
    strcpy(name, "buffer");
    *offset = 0;
    return 1;
}

int main(void) {
    int32_t reserved = 0, length = 0, target = 0;
    char line[512];
    memcpy(memory + 0x4000, "\x21\x00\x80\xc3\x00\x40", 6);

    printf("dir80.h %s\n", DIR80_VERSION_STRING);
    vodis_init(read_mem, get_symbol, &reserved);
    for (uint32_t pc = 0x4000; pc < 0x4006; pc += (uint32_t)length) {
        if (!vodis_disassemble(pc, &length, line)) return 1;
        printf("%04x  %s\n", (unsigned)pc, line);
    }
    if (!vodis_ref_code(0x4003, &target)) return 1;
    printf("jumps to %04x\n", (unsigned)target);
    vodis_term();
    return 0;
}
