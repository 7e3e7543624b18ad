/* SPDX-License-Identifier: MIT */
/* The smallest host of the dir80 module: six bytes of Z80 code at 0x4000,
   one symbol, two instructions listed and one reference asked for. */
#include <stdio.h>
#include <string.h>
#include "dir80.h"

static uint8_t memory[65536];

static int read_mem(uint32_t address, uint8_t *value) {
    *value = memory[address];
    return 1;                      /* 0: this address cannot be read */
}

static int get_symbol(uint32_t address, char *name, int32_t *offset) {
    if (address != 0x8000) return 0;   /* no symbol here */
    strcpy(name, "buffer");            /* at most 198 characters */
    *offset = 0;                       /* distance from the symbol */
    return 1;
}

int main(void) {
    int32_t reserved = 0, length, target;
    const char *message;
    char line[512];
    memcpy(memory + 0x4000, "\x21\x00\x80\xc3\x00\x40", 6);

    vodis_init(read_mem, get_symbol, &reserved);
    if (!vodis_options("noop", &message)) puts(message);
    for (uint32_t pc = 0x4000; pc < 0x4006; pc += (uint32_t)length) {
        if (!vodis_disassemble(pc, &length, line)) break;
        printf("%04x  %s\n", pc, line);
    }
    if (vodis_ref_code(0x4003, &target)) printf("jumps to %04x\n", target);
    vodis_term();
    return 0;
}
