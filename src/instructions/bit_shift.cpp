// SPDX-License-Identifier: MIT
// The CB group: rotates, shifts and bit operations, CB op and the indexed
// DD CB d op / FD CB d op, where the displacement precedes the final byte.
#include "engine/operands.h"
#include "engine/text.h"
#include "engine/z80dis.h"
#include "session/session.h"

namespace dir80 {

int z80dis::handle_cb(uint8_t, uint16_t* cursor, char* text) {
    if (!fetch_displacement(*cursor)) return 0;
    uint8_t final_byte;
    if (!fetch_byte(*cursor, &final_byte)) return 0;
    const uint8_t group = final_byte >> 6;
    const uint8_t selector = (final_byte >> 3) & 7;

    // The mnemonics of both tables are three characters.
    text_writer out(text);
    if (group == 0) {
        out.put_n(shift_ops[selector], 3);
        out.put("     ");
        if (selector == 6) state |= ST_ILL_SHIFT;
    } else {
        out.put_n(bit_ops[group], 3);
        out.put("     ");
        out.put_char(static_cast<char>('0' + selector));
        out.put_char(',');
    }
    // Under a prefix a plain register still takes the displacement consumed
    // above; the operand itself reads nothing more.
    put_reg8(out, final_byte & 7);
    out.end();
    return 1;
}

}  // namespace dir80
