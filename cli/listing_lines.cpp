/*
 * Renders the events of the address loop as listing text, appended to one output string. A line is
 * built from left to right: address, text, references if wanted, then the note. Columns are
 * measured from where the line or column began in the string, because the string already holds the
 * earlier lines. Data blocks are split into db lines, which can carry a byte column like the
 * module's.
 */
#include "listing_lines.h"

#include <algorithm>
#include <cstring>

#include "data_lines.h"

namespace dir80_host {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Blanks at least between a line and its references.
constexpr size_t MIN_REFERENCE_GAP = 2;

// The module's byte column: "@", the first four bytes at most, blanks.
constexpr size_t BYTE_COLUMN_WIDTH = 10;
// "@" and two digits for each of 4 bytes take 9 of the 10 columns. With 5 bytes the column would
// need 11, and the unsigned padding length computed from it would wrap to a huge number.
constexpr size_t BYTE_COLUMN_BYTES = 4;

void append_hex2(std::string& out, uint32_t value) {
    out += HEX_DIGITS[(value >> 4) & 0xf];
    out += HEX_DIGITS[value & 0xf];
}

// Only the low 16 bits show: 0x10005 gives 0005.
void append_hex4(std::string& out, uint32_t value) {
    append_hex2(out, value >> 8);
    append_hex2(out, value);
}

uint16_t wrapped(uint32_t address) { return static_cast<uint16_t>(address & 0xffff); }

}  // namespace

listing_writer::listing_writer(const module_api& module, const memory_image& image,
                               const listing_options& options, std::string& out)
    : module_(module), image_(image), options_(options), out_(out) {}

// A gap gets no line of its own; it shows only as a jump in the addresses.
void listing_writer::region(uint32_t) {}

void listing_writer::label(const symbol& label) {
    out_ += label.name;
    out_ += ":\n";
}

void listing_writer::instruction(uint32_t address, const char* text, uint32_t,
                                 std::string_view note) {
    const size_t line_start = out_.size();
    append_hex4(out_, address);
    out_ += "  ";
    out_.append(text, std::strlen(text));
    if (options_.references) append_references(address, line_start);
    append_note(note);
    out_ += '\n';
}

void listing_writer::data(uint32_t address, uint32_t count, std::string_view note) {
    for_each_data_line(image_, address, count, [&](uint32_t at, const data_line& line) {
        append_hex4(out_, at);
        out_ += "  ";
        if (options_.byte_column) append_byte_column(at, line.length);
        out_ += line.text;
        append_note(note);
        out_ += '\n';
        // The note belongs to the whole block, so it is cleared after the first line and not
        // repeated on the others.
        note = {};
    });
}

void listing_writer::undecodable(uint32_t address) {
    append_hex4(out_, address);
    // Only a refused read fails, so a byte of the instruction lies outside
    // the loaded image.
    out_ += "  ; cannot decode 0x";
    append_hex2(out_, image_.byte(address));
    out_ += ": the instruction runs into unloaded memory\n";
}

void listing_writer::append_references(uint32_t address, size_t line_start) {
    int32_t code = 0;
    int32_t data = 0;
    const bool has_code = module_.ref_code(address, &code) != 0;
    const bool has_data = module_.ref_data(address, &data) != 0;
    if (!has_code && !has_data) return;
    // Pad the line to the reference column, or by the least gap.
    const size_t width = out_.size() - line_start;
    // A line ending two columns before the reference column, or earlier, is padded up to it. One
    // ending a single column before it still gets two blanks, so its references start one column
    // late.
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
        append_hex2(out_, image_.byte(wrapped(address + static_cast<uint32_t>(i))));
    }
    // A single byte 3e gives "@3e" and 7 blanks, so the db text starts at the same column whatever
    // the count.
    out_.append(BYTE_COLUMN_WIDTH - (out_.size() - column_start), ' ');
}

void listing_writer::append_note(std::string_view note) {
    if (note.empty()) return;
    out_ += "  ; ";
    out_ += note;
}

}  // namespace dir80_host
