// SPDX-License-Identifier: MIT
// Process-wide session state: the host's callbacks and the option flags,
// and the two ways every other file reads target memory.
#pragma once

#include <cstdint>

#include "dir80.h"

// Everything declared here lives inside the module: hidden, so that the
// module reaches its state directly rather than through the symbol table.
#pragma GCC visibility push(hidden)

namespace dir80 {

// Option flags: nonzero is on. They keep their values across sessions.
extern int32_t opt_sym;  // addresses shown by the host's symbol names
extern int32_t opt_op;   // byte column in front of each line
extern int32_t opt_ill;  // annotations of unusual encodings
extern int32_t opt_mtx;  // restart tags and in-line parameters

extern dir80_read_mem read_mem;
extern dir80_get_symbol get_symbol;

// The host's callbacks, or stand-ins that refuse every read and know no
// symbol where the host passed null.
void install_callbacks(dir80_read_mem memory, dir80_get_symbol symbols);

inline int read_byte(uint16_t address, uint8_t* value) {
    return read_mem(address, value);
}

// Little-endian; a word at 0xffff takes its high byte from 0x0000. The word
// place is written only when both reads succeed.
inline int read_word(uint16_t address, uint16_t* value) {
    uint8_t low;
    uint8_t high;
    if (!read_byte(address, &low)) return 0;
    if (!read_byte(static_cast<uint16_t>(address + 1), &high)) return 0;
    *value = static_cast<uint16_t>(low | high << 8);
    return 1;
}

// The first bytes of the instruction being rendered, kept as its own reads
// fetch them, so that the byte column shows them without reading them
// again. Bytes from the fifth on all land in the last place, which the
// column never shows.
struct fetched_bytes {
    uint16_t start;
    uint8_t bytes[5];
};
extern fetched_bytes fetched;

inline void begin_fetching(uint16_t start, uint8_t first) {
    fetched.start = start;
    fetched.bytes[0] = first;
}

inline void note_fetched(uint16_t address, uint8_t value) {
    const uint16_t at = static_cast<uint16_t>(address - fetched.start);
    fetched.bytes[at < 4 ? at : 4] = value;
}

// Read the instruction's own bytes at the cursor, note them for the byte
// column and advance the cursor past them.
inline int fetch_byte(uint16_t& cursor, uint8_t* value) {
    const uint16_t at = cursor++;
    if (!read_byte(at, value)) return 0;
    note_fetched(at, *value);
    return 1;
}
inline int fetch_word(uint16_t& cursor, uint16_t* value) {
    if (!read_word(cursor, value)) return 0;
    note_fetched(cursor, static_cast<uint8_t>(*value));
    note_fetched(static_cast<uint16_t>(cursor + 1), static_cast<uint8_t>(*value >> 8));
    cursor = static_cast<uint16_t>(cursor + 2);
    return 1;
}

}  // namespace dir80

#pragma GCC visibility pop
