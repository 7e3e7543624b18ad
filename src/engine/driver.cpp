// The decoder's construction, the driver behind its disassemble operation
// (engine/driver.h) and the annotations of unusual encodings.
#include "engine/driver.h"

#include <cstring>

#include "engine/text.h"
#include "engine/z80dis.h"
#include "host/session.h"

namespace dir80 {

void append_annotations(uint8_t state, char* text) {
    char* end = text + std::strlen(text);
    text_writer out(end);
    if (state & ST_ILL_PREFIX) out.put(" illegal-ix/iy-prefix");
    if (state & ST_ILL_SHIFT) out.put(" illegal-shift/rotate-op");
    if (state & ST_LONG_FORM) out.put(" long-form");
    out.end();
}

z80dis::z80dis() { build_handlers(); }

int z80dis::disassemble(uint16_t* cursor, char* text) { return drive(*this, cursor, text); }

}  // namespace dir80
