// SPDX-License-Identifier: MIT
// The module's two callbacks, answered from one memory image and one symbol
// table. The callbacks carry no context of their own, so the image and the
// table they serve are bound here for the process.
#pragma once

#include <cstdint>
#include <vector>

#include "dir80.h"
#include "image/memory_image.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// Makes the callbacks answer from image and symbols, naming an address by
// the nearest symbol at most symbol_reach bytes below it. Labels the program
// made up (labels, when given) name their own address only: an address is
// named by a symbol standing exactly there, then by such a label, and only
// then by a symbol below it within reach. All must outlive every module call.
void serve_callbacks(const memory_image& image, const symbol_table& symbols, uint32_t symbol_reach,
                     const symbol_table* labels = nullptr);

// Names that hold for one instruction's operand alone: a call into the bank
// its path mapped, where the view shows another bank at that address.
// names is ordered by at, then target; null: none.
struct operand_name {
    uint16_t at;      // the instruction
    uint16_t target;  // the address it names
    symbol name;
};
void serve_operand_names(const std::vector<operand_name>* names);

// The instruction the module decodes next, for the operand names above.
void decoding_at(uint32_t address);

// While names is set, every symbol the callback names an address by is
// added to it (again each time), so that a writer learns which names its
// text uses.
void record_given_names(std::vector<symbol>* names);

// Stores the byte at a loaded address; refuses every other address.
int DIR80_CALLBACK read_memory(uint32_t address, uint8_t* value);

// Writes the name (cut to symbol_table::MAX_NAME_LENGTH characters) and the
// offset of the symbol that covers address.
int DIR80_CALLBACK find_symbol(uint32_t address, char* name, int32_t* offset);

}  // namespace dir80_host
