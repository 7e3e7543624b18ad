// SPDX-License-Identifier: MIT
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

protected:
    // Never destroyed through this interface: the session destroys the
    // decoder it built as itself. A virtual destructor would bring in a
    // deleting destructor, and with it operator delete and the C++ runtime
    // library, which the module does without.
    ~dis() = default;
};

}  // namespace dir80
