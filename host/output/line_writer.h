// SPDX-License-Identifier: MIT
// The lines of a listing or of assembler source, as the address loop hands
// them out in address order. Each output form implements this.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/code_map.h"
#include "output/data_statements.h"
#include "output/skool_macros.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

struct placed_comment;

class line_writer {
public:
    virtual ~line_writer() = default;

    // Told once, before any line, how many loaded bytes the lines cover, so
    // that a writer can make room for them at once.
    virtual void expect(uint32_t loaded_bytes) { static_cast<void>(loaded_bytes); }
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
    // How the tracer found the instruction of the next instruction() call;
    // told for traced layouts only.
    virtual void found_by(code_origin origin) { static_cast<void>(origin); }
    // count bytes from address that the user declared text. Without a form
    // of its own, data.
    virtual void text(uint32_t address, uint32_t count, std::string_view note) {
        data(address, count, note);
    }
    // count bytes from address, all equal to value, that the user declared
    // a run of one value. Without a form of its own, data.
    virtual void fill(uint32_t address, uint32_t count, uint8_t value, std::string_view note) {
        static_cast<void>(value);
        data(address, count, note);
    }
    // A comment line of the user's for the lines that follow (or, at the end
    // of a block, the lines before); text holds no line break.
    virtual void comment(std::string_view text) { static_cast<void>(text); }
    // A label whose line carries comment (who refers to the address, or the
    // guess that made code of it). Without a form of its own, a plain label.
    virtual void commented_label(const symbol& label, std::string_view comment) {
        (void)comment;
        this->label(label);
    }
    // count bytes from offset on of a data statement the user laid out,
    // all loaded (words: an even count from an even offset; a fill: one
    // value); labels name words. Without a form of its own, data.
    virtual void statement(const data_statement& statement, uint32_t offset, uint32_t count,
                           std::string_view note, const std::vector<symbol>& labels) {
        (void)labels;
        data(statement.address + offset, count, note);
    }
    // A comment of the user's, its macros rendered as text says. Without a
    // form of its own: each of its lines, wrapped, as comment lines.
    virtual void user_comment(const placed_comment& comment, const rendered_text& text);
    // The word at address (two loaded bytes) of an address table: value,
    // named by name where name is not empty. Without a form of its own,
    // two bytes of data.
    virtual void word(uint32_t address, uint16_t value, std::string_view name,
                      std::string_view note) {
        (void)value;
        (void)name;
        data(address, 2, note);
    }
};

}  // namespace dir80_host
