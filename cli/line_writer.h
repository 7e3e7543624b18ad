// The lines of a listing or of assembler source, as the address loop hands
// them out in address order. Each output form implements this.
#pragma once

#include <cstdint>
#include <string_view>

#include "symbol_table.h"

namespace dir80_host {

class line_writer {
public:
    virtual ~line_writer() = default;

    // Loaded bytes begin at address: the first, or the first after a gap.
    virtual void region(uint32_t address) = 0;
    // A name for the address of the line that follows.
    virtual void label(const symbol& label) = 0;
    // The module's text for the length bytes at address; note is a remark
    // for the line, or empty.
    virtual void instruction(uint32_t address, const char* text, uint32_t length,
                             std::string_view note) = 0;
    // count bytes from address, all loaded, shown as data.
    virtual void data(uint32_t address, uint32_t count, std::string_view note) = 0;
    // An instruction of a linear listing that runs into unloaded memory.
    virtual void undecodable(uint32_t address) = 0;
};

}  // namespace dir80_host
