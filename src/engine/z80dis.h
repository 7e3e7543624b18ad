// SPDX-License-Identifier: MIT
// The Z80 decoder: the instruction driver, the opcode handler table, the
// per-instruction state and the operand operations the handlers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/dis.h"
#include "engine/text.h"

namespace dir80 {

// Bits of z80dis::state. The prefix bits are consumed by the first operand
// that renders the index register; the annotation bits are only ever set.
constexpr uint8_t ST_IX = 0x01;          // DD prefix, not yet used by an operand
constexpr uint8_t ST_IY = 0x02;          // FD prefix, not yet used by an operand
constexpr uint8_t ST_DISP = 0x04;        // disp holds this instruction's displacement
constexpr uint8_t ST_ILL_PREFIX = 0x10;  // index prefix before a port instruction
constexpr uint8_t ST_ILL_SHIFT = 0x20;   // the undocumented shift CB 30-37
constexpr uint8_t ST_LONG_FORM = 0x40;   // ED form of ld (nn),hl or ld hl,(nn)

// Room for one register operand, "(ix-0x80)" being the longest.
constexpr size_t REG_OPERAND_SIZE = 12;
// Room for one address or symbol note. The host writes names without being
// told the size; the contract allows 198 characters, and the generous room
// keeps a host that writes more from overrunning the stack.
constexpr size_t SYMBOL_BUFFER_SIZE = 1024;
constexpr size_t MAX_SYMBOL_NAME = 198;

// The 8-bit registers by field; field 6, the memory operand, is written apart.
constexpr char REG8_LETTERS[] = "bcdehl a";
// The memory operand without an index prefix.
constexpr char HL_MEMORY_OPERAND[] = "(hl)";
// The register pairs by field; hl becomes ix or iy through hl_name.
constexpr const char* PAIR_NAMES[4] = {"bc", "de", "hl", "sp"};

class z80dis;
using OpHandler = int (z80dis::*)(uint8_t opcode, uint16_t* cursor, char* text);

class z80dis final : public dis {
public:
    z80dis();
    int disassemble(uint16_t* cursor, char* text) override;
    int ref_code(uint16_t address, uint16_t* result) override;
    int ref_data(uint16_t address, uint16_t* result) override;
    ~z80dis() = default;
    // Inline, so that the driver's call is one table lookup.
    virtual int decode(uint8_t opcode, uint16_t* cursor, char* text) {
        return (this->*handlers[opcode])(opcode, cursor, text);
    }

    OpHandler handlers[256];
    uint8_t state;
    int8_t disp;

    // Stores handler in every entry whose opcode matches bits: eight
    // positions, bit 7 first, each 0, 1 or 2 for either value.
    void set_handlers(const uint8_t (&bits)[8], OpHandler handler);
    void build_handlers();

    // Operand operations; they carry out the index-prefix protocol. The
    // common cases, no prefix, are inline, so that a handler meeting them
    // calls nothing.
    int fetch_displacement(uint16_t& cursor) {
        if (!(state & (ST_IX | ST_IY)) || (state & ST_DISP)) return 1;
        return read_displacement(cursor);
    }
    int read_displacement(uint16_t& cursor);
    int reg8_operand(uint8_t field, uint16_t& cursor, char* out);
    // reg8_operand written straight into a line. For field 6 under a prefix
    // the displacement must have been fetched (fetch_displacement), so that
    // every byte of the encoding is read before the text is written.
    void put_reg8(text_writer& out, uint8_t field) {
        if (field == 6)
            out = put_memory_operand(out);
        else
            out.put_char(REG8_LETTERS[field]);
    }
    text_writer put_memory_operand(text_writer out) {
        if (!(state & (ST_IX | ST_IY))) {
            out.put(HL_MEMORY_OPERAND);
            return out;
        }
        return put_index_operand(out);
    }
    // "(ix+0x05)" and the like, consuming the prefix bit and the displacement.
    text_writer put_index_operand(text_writer out);
    const char* hl_name() {
        if (state & ST_IX) {
            state &= static_cast<uint8_t>(~ST_IX);
            return "ix";
        }
        if (state & ST_IY) {
            state &= static_cast<uint8_t>(~ST_IY);
            return "iy";
        }
        return "hl";
    }
    const char* pair_name(uint8_t field) { return PAIR_NAMES[field]; }
    const char* pair_name_sp(uint8_t field) { return field == 2 ? hl_name() : PAIR_NAMES[field]; }
    const char* pair_name_af(uint8_t field) {
        if (field == 2) return hl_name();
        return field == 3 ? "af" : PAIR_NAMES[field];
    }

    int handle_data_byte(uint8_t opcode, uint16_t* cursor, char* text);

    // Main opcode table.
    int handle_fixed(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_r_r(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_r_n(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_nn_a(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_a_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_rr_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_hl_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_nn_hl(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ld_sp_hl(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_push(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_pop(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ex_sp_hl(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_alu_r(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_alu_n(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_inc_r(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_dec_r(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_add_hl_rr(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_inc_rr(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_dec_rr(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_jp_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_jp_cc_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_jr(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_jp_hl(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_call_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_call_cc_nn(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ret_cc(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_in_a_n(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_out_n_a(uint8_t opcode, uint16_t* cursor, char* text);

    // Prefixed groups and restarts.
    int handle_cb(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_ed(uint8_t opcode, uint16_t* cursor, char* text);
    int handle_rst(uint8_t opcode, uint16_t* cursor, char* text);
};

// One row of the list that build_handlers applies in order; a later row
// replaces what an earlier one stored.
struct handler_pattern {
    const char* bits;  // bit 7 first: '0', '1', or 'x' for either value
    OpHandler handler;
};

extern const handler_pattern handler_patterns[];
constexpr size_t HANDLER_PATTERN_COUNT = 55;

}  // namespace dir80
