// Which bytes of the image are instructions, found by following the flow of
// control from entry points or by decoding a range in turn, together with
// the references those instructions make and the problems met on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "address_range.h"
#include "memory_image.h"
#include "module_loader.h"
#include "symbol_table.h"

namespace dir80_host {

enum class byte_role : uint8_t { data, instruction_start, instruction_inside };

struct code_reference {
    uint16_t from;
    uint16_t target;
    bool call;  // call or restart, else a jump
};

// A remark for the line at address: why a path was not followed there.
struct address_note {
    uint16_t address;
    std::string text;
};

struct code_map {
    code_map();

    // The instruction start whose bytes cover address (an inside byte).
    uint16_t start_covering(uint16_t address) const;

    std::vector<byte_role> roles;   // per address
    std::vector<uint16_t> lengths;  // per instruction start
    std::vector<code_reference> code_references;
    std::vector<uint16_t> data_references;  // what register-pair loads load
    std::vector<address_note> notes;        // sorted by address
};

// Follows every path from the entries (loaded addresses): instructions in
// order, and each code reference the module reports, until a path ends, runs
// out of the image or meets bytes already taken. Each address is decoded at
// most once. Data references are asked for only when wanted. The module's
// session must be started with callbacks that serve image. Code references
// that leave the image are recorded, but not remarked on (see below).
code_map trace_code(const module_api& module, const memory_image& image,
                    const std::vector<uint16_t>& entries, bool want_data_references);

// Remarks on each instruction whose code reference leaves the image, unless
// named holds a symbol for the target: a call into a known routine outside
// needs no remark.
void note_references_outside(code_map& map, const memory_image& image, const symbol_table& named);

// Decodes range as a linear listing does, one instruction after the other.
code_map sweep_code(const module_api& module, const memory_image& image, const address_range& range,
                    bool want_data_references);

}  // namespace dir80_host
