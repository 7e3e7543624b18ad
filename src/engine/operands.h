// SPDX-License-Identifier: MIT
// Operand texts that every instruction group shares: address texts and
// symbol notes from the host's symbol callback, and the fixed name tables.
#pragma once

#include <cstdint>

#include "engine/text.h"
#include "session/session.h"

namespace dir80 {

// The address as the host's symbol ("start", "start+0x0005") or as
// "0x%04x". buffer must hold SYMBOL_BUFFER_SIZE characters; returns it.
char* format_address(uint16_t address, char* buffer);

// The braced note that follows a 16-bit number ("{start}", "{start+0x0005}")
// or the empty text. buffer must hold SYMBOL_BUFFER_SIZE characters.
char* format_symbol_note(uint16_t address, char* buffer);

// The same two texts written straight into a line, so that the common case,
// no symbol, goes to the line without a detour through a buffer. They return
// the writer past the text: passed by value, its position stays in a
// register in the caller. With opt_sym off they are inline and ask nothing.
text_writer put_symbol_or_address(text_writer out, uint16_t address);
text_writer put_symbol_note_if_named(text_writer out, uint16_t address);

inline text_writer put_address(text_writer out, uint16_t address) {
    if (opt_sym) return put_symbol_or_address(out, address);
    out.hex16(address);
    return out;
}

inline text_writer put_symbol_note(text_writer out, uint16_t address) {
    return opt_sym ? put_symbol_note_if_named(out, address) : out;
}

// " ; =0x%04x" and its symbol note: the word a 16-bit load fetches from
// address, when the host lets it be read. A refusal only drops the comment.
inline text_writer put_stored_word_comment(text_writer out, uint16_t address) {
    uint16_t stored;
    if (!read_word(address, &stored)) return out;
    out.put(" ; =");
    out.hex16(stored);
    return put_symbol_note(out, stored);
}

// " ; =0x%02x" and " ='c'" when it is printable: the byte that ld a,(nn)
// loads from address, when the host lets it be read. A refusal only drops
// the comment.
inline text_writer put_stored_byte_comment(text_writer out, uint16_t address) {
    uint8_t stored;
    if (!read_byte(address, &stored)) return out;
    out.put(" ; =");
    out.hex8(stored);
    if (text_writer::is_printable(stored)) {
        out.put(" ='");
        out.put_char(static_cast<char>(stored));
        out.put_char('\'');
    }
    return out;
}

// Indexed by bits 5-3 of the arithmetic and logic opcodes; each entry fills
// the mnemonic field and names the implied "a," where the assembler wants it.
extern const char* const alu_ops[8];
// Indexed by bits 5-3 of CB 00-3F; three characters each, 6 is undocumented.
extern const char* const shift_ops[8];
// Indexed by bits 7-6 of CB opcodes 40-FF.
extern const char* const bit_ops[4];
// Indexed by bits 5-3 of the conditional jumps, calls and returns.
extern const char* const conditions[8];

// alu_ops and conditions with their lengths, for text_writer::put. Defined
// here so that handlers reach them without an indirection.
inline constexpr short_text alu_texts[8] = {
    make_short_text("add     a,"), make_short_text("adc     a,"), make_short_text("sub     "),
    make_short_text("sbc     a,"), make_short_text("and     "),   make_short_text("xor     "),
    make_short_text("or      "),   make_short_text("cp      "),
};
inline constexpr short_text condition_texts[8] = {
    make_short_text("nz"), make_short_text("z"),  make_short_text("nc"), make_short_text("c"),
    make_short_text("po"), make_short_text("pe"), make_short_text("p"),  make_short_text("m"),
};

}  // namespace dir80
