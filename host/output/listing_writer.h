// SPDX-License-Identifier: MIT
// The listing form: each line starts with its address in hexadecimal and
// two blanks, then the module's text or a db line; labels stand alone as
// "name:"; remarks follow the line after "; ".
#pragma once

#include <string>

#include "image/banked_image.h"
#include "image/memory_image.h"
#include "module/module_loader.h"
#include "output/line_writer.h"
#include "output/text_sink.h"

namespace dir80_host {

struct listing_options {
    bool references = false;  // append code=0x.... and data=0x.... columns
    bool byte_column = true;  // the module writes one; db lines get one too
    bool origin_column = false;  // how the tracer found each instruction
};

// The column at which references start, when the line is shorter.
constexpr size_t REFERENCE_COLUMN = 48;

// How much of a streamed listing is gathered before it is handed on: few
// writes, and a buffer that stays in the cache.
constexpr size_t STREAM_PIECE = 64 * 1024;

class listing_writer : public line_writer {
public:
    // Appends to out. The module answers the reference columns. With a
    // drain, out holds only the lines not yet handed on: each time it has
    // gathered STREAM_PIECE characters, they go to the drain, and finish()
    // hands on the rest. The lines of a switched bank's view carry bank in
    // their addresses.
    listing_writer(const module_api& module, const memory_image& image,
                   const listing_options& options, std::string& out,
                   const text_sink* drain = nullptr, bank_id bank = NO_BANK);

    void finish();

    void expect(uint32_t loaded_bytes) override;
    void region(uint32_t address) override;
    void label(const symbol& label) override;
    void instruction(uint32_t address, const char* text, uint32_t length,
                     std::string_view note) override;
    void data(uint32_t address, uint32_t count, std::string_view note) override;
    void undecodable(uint32_t address) override;
    void found_by(code_origin origin) override;
    void text(uint32_t address, uint32_t count, std::string_view note) override;
    void fill(uint32_t address, uint32_t count, uint8_t value, std::string_view note) override;
    void comment(std::string_view text) override;
    void commented_label(const symbol& label, std::string_view comment) override;
    void word(uint32_t address, uint16_t value, std::string_view name,
              std::string_view note) override;
    void statement(const data_statement& statement, uint32_t offset, uint32_t count,
                   std::string_view note, const std::vector<symbol>& labels) override;

private:
    void data_lines(uint32_t address, uint32_t count, std::string_view note, bool as_text);
    void append_references(uint32_t address, size_t line_start);
    void append_byte_column(uint32_t address, size_t count);
    void append_note(std::string_view note);
    void append_origin_column();
    void end_line();

    const module_api& module_;
    const memory_image& image_;
    const listing_options options_;
    std::string& out_;
    const text_sink* drain_;
    const bank_id bank_;
    const char* origin_ = "";  // for the next instruction line
};

}  // namespace dir80_host
