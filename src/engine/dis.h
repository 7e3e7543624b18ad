// The decoder interface behind the entry points.
#pragma once

#include <cstdint>

namespace dir80 {

class dis {
public:
    // Renders the instruction at *cursor into text and leaves the cursor
    // just past it. 1 on success, 0 when the host refused a byte.
    virtual int disassemble(uint16_t* cursor, char* text) = 0;
    // The address control goes to, or 0 when there is none.
    virtual int ref_code(uint16_t address, uint16_t* result) = 0;
    // The value a register-pair load loads, or 0 when there is none.
    virtual int ref_data(uint16_t address, uint16_t* result) = 0;
    virtual ~dis() = default;
};

}  // namespace dir80
