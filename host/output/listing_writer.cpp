// SPDX-License-Identifier: MIT
#include "output/listing_writer.h"

#include <algorithm>
#include <cstring>

#include "common/address_wrap.h"
#include "common/byte_column.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "output/data_lines.h"
#include "output/data_statements.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

using dir80_common::BYTE_COLUMN_BYTES;
using dir80_common::BYTE_COLUMN_WIDTH;
using dir80_common::wrap16;

// Blanks at least between a line and its references.
constexpr size_t MIN_REFERENCE_GAP = 2;

// The origin column holds the longest origin's name and two blanks.
constexpr size_t ORIGIN_COLUMN_WIDTH = 10;


}  // namespace

listing_writer::listing_writer(const module_api& module, const memory_image& image,
                               const listing_options& options, std::string& out,
                               const text_sink* drain, bank_id bank)
    : module_(module), image_(image), options_(options), out_(out), drain_(drain), bank_(bank) {}

void listing_writer::expect(uint32_t loaded_bytes) {
    // A streamed listing holds one piece and the line that ends it; a line
    // of the user's comment can be long, and then the string grows.
    if (drain_) {
        out_.reserve(STREAM_PIECE + 1024);
        return;
    }
    // A 64 KiB listing of random bytes takes 22 characters a byte, 25 with
    // the reference columns; labels and notes add more, compiled code less.
    // Room that is reserved but never written costs no memory.
    const size_t per_byte = options_.references ? 28 : 24;
    out_.reserve(out_.size() + static_cast<size_t>(loaded_bytes) * per_byte);
}

void listing_writer::end_line() {
    out_ += '\n';
    if (drain_ && out_.size() >= STREAM_PIECE) {
        (*drain_)(out_);
        out_.clear();
    }
}

void listing_writer::finish() {
    if (!drain_ || out_.empty()) return;
    (*drain_)(out_);
    out_.clear();
}

void listing_writer::region(uint32_t) {}

void listing_writer::label(const symbol& label) {
    out_ += label.name;
    out_ += ':';
    end_line();
}

void listing_writer::commented_label(const symbol& label, std::string_view comment) {
    out_ += label.name;
    out_ += ':';
    append_note(comment);
    end_line();
}

void listing_writer::word(uint32_t address, uint16_t value, std::string_view name,
                          std::string_view note) {
    append_listing_address(out_, bank_, address);
    out_ += "  ";
    append_origin_column();
    if (options_.byte_column) append_byte_column(address, 2);
    out_ += word_line_text(value, name);
    append_note(note);
    end_line();
}

void listing_writer::statement(const data_statement& statement, uint32_t offset, uint32_t count,
                               std::string_view note, const std::vector<symbol>& labels) {
    const uint32_t address = statement.address + offset;
    append_listing_address(out_, bank_, address);
    out_ += "  ";
    append_origin_column();
    if (options_.byte_column) append_byte_column(address, count);
    out_ += statement_text(image_, statement, offset, count, labels);
    append_note(note);
    end_line();
}

void listing_writer::instruction(uint32_t address, const char* text, uint32_t,
                                 std::string_view note) {
    const size_t line_start = out_.size();
    append_listing_address(out_, bank_, address);
    out_ += "  ";
    append_origin_column();
    out_.append(text, std::strlen(text));
    if (options_.references) append_references(address, line_start);
    append_note(note);
    end_line();
}

void listing_writer::data(uint32_t address, uint32_t count, std::string_view note) {
    data_lines(address, count, note, false);
}

void listing_writer::text(uint32_t address, uint32_t count, std::string_view note) {
    data_lines(address, count, note, true);
}

void listing_writer::fill(uint32_t address, uint32_t count, uint8_t value, std::string_view note) {
    append_listing_address(out_, bank_, address);
    out_ += "  ";
    append_origin_column();
    if (options_.byte_column) append_byte_column(address, count);
    out_ += fill_line_text(count, value);
    append_note(note);
    end_line();
}

void listing_writer::data_lines(uint32_t address, uint32_t count, std::string_view note,
                                bool as_text) {
    for_each_data_line(
        image_, address, count,
        [&](uint32_t at, const data_line& line) {
            append_listing_address(out_, bank_, at);
            out_ += "  ";
            append_origin_column();
            if (options_.byte_column) append_byte_column(at, line.length);
            out_ += line.text;
            append_note(note);
            end_line();
            note = {};
        },
        as_text);
}

void listing_writer::undecodable(uint32_t address) {
    append_listing_address(out_, bank_, address);
    // Only a refused read fails, so a byte of the instruction lies outside
    // the loaded image.
    out_ += "  ; cannot decode 0x";
    append_hex2(out_, image_.byte(address));
    out_ += ": the instruction runs into unloaded memory";
    end_line();
}

void listing_writer::append_references(uint32_t address, size_t line_start) {
    int32_t code = 0;
    int32_t data = 0;
    const bool has_code = module_.ref_code(address, &code) != 0;
    const bool has_data = module_.ref_data(address, &data) != 0;
    if (!has_code && !has_data) return;
    // Pad the line to the reference column, or by the least gap.
    const size_t width = out_.size() - line_start;
    const size_t gap = width + MIN_REFERENCE_GAP <= REFERENCE_COLUMN ? REFERENCE_COLUMN - width
                                                                     : MIN_REFERENCE_GAP;
    out_.append(gap, ' ');
    if (has_code) {
        out_ += "code=0x";
        append_hex4(out_, static_cast<uint32_t>(code));
    }
    if (has_data) {
        out_ += has_code ? " data=0x" : "data=0x";
        append_hex4(out_, static_cast<uint32_t>(data));
    }
}

void listing_writer::append_byte_column(uint32_t address, size_t count) {
    const size_t column_start = out_.size();
    out_ += '@';
    for (size_t i = 0; i < std::min(count, BYTE_COLUMN_BYTES); ++i) {
        append_hex2(out_, image_.byte(wrap16(address + static_cast<uint32_t>(i))));
    }
    out_.append(BYTE_COLUMN_WIDTH - (out_.size() - column_start), ' ');
}

void listing_writer::found_by(code_origin origin) { origin_ = name_of(origin); }

// The instruction's origin, once; blanks on other lines.
void listing_writer::append_origin_column() {
    if (!options_.origin_column) return;
    const size_t length = std::strlen(origin_);
    out_.append(origin_, length);
    out_.append(ORIGIN_COLUMN_WIDTH - length, ' ');
    origin_ = "";
}

void listing_writer::append_note(std::string_view note) {
    if (note.empty()) return;
    out_ += "  ; ";
    out_ += note;
}

void listing_writer::comment(std::string_view text) {
    out_ += text.empty() ? ";" : "; ";
    out_ += text;
    end_line();
}

}  // namespace dir80_host
