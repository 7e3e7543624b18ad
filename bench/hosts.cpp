// SPDX-License-Identifier: MIT
#include "hosts.h"

#include <cstring>

namespace dir80_bench {

image memory;

namespace {

constexpr unsigned NAME_SPACING = 16;
constexpr size_t NAME_SIZE = 8;  // "l_4000" and its NUL, rounded up

struct name_table {
    char names[65536 / NAME_SPACING][NAME_SIZE];
    name_table() {
        static constexpr char DIGITS[] = "0123456789abcdef";
        for (unsigned i = 0; i < 65536 / NAME_SPACING; ++i) {
            const unsigned address = i * NAME_SPACING;
            char* name = names[i];
            std::memset(name, 0, NAME_SIZE);
            name[0] = 'l';
            name[1] = '_';
            for (int digit = 0; digit < 4; ++digit)
                name[2 + digit] = DIGITS[(address >> (12 - 4 * digit)) & 15];
        }
    }
};
const name_table NAMES;

}  // namespace

int DIR80_CALLBACK module_read_mem(uint32_t address, uint8_t* value) {
    *value = memory[address];
    return 1;
}

int DIR80_CALLBACK no_symbols(uint32_t, char*, int32_t*) { return 0; }

int DIR80_CALLBACK one_name_in_sixteen(uint32_t address, char* name, int32_t* offset) {
    if (address % NAME_SPACING != 0) return 0;
    std::memcpy(name, NAMES.names[address / NAME_SPACING], NAME_SIZE);
    *offset = 0;
    return 1;
}

uint8_t z80ex_read_byte(uint16_t address, void*) { return memory[address]; }

}  // namespace dir80_bench
