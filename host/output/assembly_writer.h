// SPDX-License-Identifier: MIT
// The assembler-source form: org lines for each loaded region, labels,
// instructions and db lines, which pasmo and z80asm both assemble back into
// the bytes they came from. Names the source uses but does not place as
// labels are defined with equ lines at the top.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "image/memory_image.h"
#include "output/line_writer.h"
#include "symbols/assembler_names.h"

namespace dir80_host {

class assembly_writer : public line_writer {
public:
    // restart_parameters: the module decodes restart parameters (mtx).
    assembly_writer(const memory_image& image, bool restart_parameters);

    void region(uint32_t address) override;
    void label(const symbol& label) override;
    void instruction(uint32_t address, const char* text, uint32_t length,
                     std::string_view note) override;
    void data(uint32_t address, uint32_t count, std::string_view note) override;
    void undecodable(uint32_t address) override;
    void text(uint32_t address, uint32_t count, std::string_view note) override;
    void fill(uint32_t address, uint32_t count, uint8_t value, std::string_view note) override;
    void comment(std::string_view text) override;
    void commented_label(const symbol& label, std::string_view comment) override;
    void word(uint32_t address, uint16_t value, std::string_view name,
              std::string_view note) override;
    void statement(const data_statement& statement, uint32_t offset, uint32_t count,
                   std::string_view note, const std::vector<symbol>& labels) override;

    // The names the word lines wrote so far.
    const std::unordered_set<std::string>& word_names() const { return word_names_; }

    // The whole source: a heading, an equ line for each of defined that no
    // label line placed, a comment naming the symbols left_out, and the
    // lines written so far.
    std::string finish(const std::vector<symbol>& defined,
                       const std::vector<left_out_symbol>& left_out) const;

private:
    void data_lines(uint32_t address, uint32_t count, std::string_view note, bool as_text);
    // db lines for bytes the source cannot hold as an instruction; the
    // first carries comment.
    void raw_bytes(uint32_t address, uint32_t count, const std::string& comment);

    const memory_image& image_;
    const bool restart_parameters_;
    std::string body_;
    std::unordered_set<std::string> placed_;
    std::unordered_set<std::string> word_names_;
};

}  // namespace dir80_host
