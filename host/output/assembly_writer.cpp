// SPDX-License-Identifier: MIT
#include "output/assembly_writer.h"

#include <algorithm>

#include "common/address_wrap.h"
#include "image/numbers.h"
#include "output/assembler_text.h"
#include "output/data_lines.h"
#include "output/data_statements.h"
#include "output/source_lines.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

using dir80_common::wrap16;

constexpr const char* INDENT = "        ";
constexpr size_t RAW_BYTES_PER_LINE = 8;
constexpr size_t EQU_NAME_WIDTH = 16;

}  // namespace

assembly_writer::assembly_writer(const memory_image& image, bool restart_parameters)
    : image_(image), restart_parameters_(restart_parameters) {}

void assembly_writer::region(uint32_t address) {
    body_ += '\n';
    body_ += INDENT;
    body_ += "org     " + hex16(address) + '\n';
}

void assembly_writer::label(const symbol& label) {
    body_ += label.name + ":\n";
    placed_.insert(label.name);
}

void assembly_writer::commented_label(const symbol& label, std::string_view comment) {
    append_source_line(body_, label.name + ":", comment, "  ; ");
    placed_.insert(label.name);
}

void assembly_writer::word(uint32_t, uint16_t value, std::string_view name,
                           std::string_view note) {
    if (!name.empty()) word_names_.emplace(name);
    append_source_line(body_, INDENT + word_line_text(value, name), note);
}

void assembly_writer::statement(const data_statement& statement, uint32_t offset, uint32_t count,
                                std::string_view note, const std::vector<symbol>& labels) {
    append_source_line(body_, INDENT + statement_text(image_, statement, offset, count, labels), note);
}

void assembly_writer::instruction(uint32_t address, const char* text, uint32_t length,
                                  std::string_view note) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = image_.byte(wrap16(address + static_cast<uint32_t>(i)));
    }
    const std::optional<std::string> source =
        assembler_text(text, bytes.data(), bytes.size(), wrap16(address), restart_parameters_);
    if (source) {
        append_source_line(body_, INDENT + *source, note, "  ; ");
        return;
    }
    // The source holds bytes up to 0xffff only; the rest follow at 0x0000,
    // where they are data of their own.
    const uint32_t here = std::min<uint32_t>(length, memory_image::SIZE - address);
    std::string comment = text;
    if (here < length) comment += " (continues at 0x0000)";
    if (!note.empty()) comment += "; " + std::string(note);
    raw_bytes(address, here, comment);
}

void assembly_writer::data(uint32_t address, uint32_t count, std::string_view note) {
    data_lines(address, count, note, false);
}

void assembly_writer::text(uint32_t address, uint32_t count, std::string_view note) {
    data_lines(address, count, note, true);
}

void assembly_writer::fill(uint32_t, uint32_t count, uint8_t value, std::string_view note) {
    append_source_line(body_, INDENT + fill_line_text(count, value), note);
}

void assembly_writer::data_lines(uint32_t address, uint32_t count, std::string_view note,
                                 bool as_text) {
    for_each_data_line(
        image_, address, count,
        [&](uint32_t, const data_line& line) {
            append_source_line(body_, INDENT + line.text, note);
            note = {};
        },
        as_text);
}

void assembly_writer::undecodable(uint32_t address) {
    raw_bytes(address, 1, "cannot decode: the instruction runs into unloaded memory");
}

void assembly_writer::raw_bytes(uint32_t address, uint32_t count, const std::string& comment) {
    for (uint32_t done = 0; done < count;) {
        std::string line = INDENT;
        line += "db      ";
        const uint32_t end = std::min<uint32_t>(count, done + RAW_BYTES_PER_LINE);
        for (uint32_t i = done; i < end; ++i) {
            const uint8_t byte = image_.byte(wrap16(address + i));
            line += i > done ? ",0x" : "0x";
            append_hex2(line, byte);
        }
        append_source_line(body_, line, done == 0 ? std::string_view(comment) : std::string_view());
        done = end;
    }
}

std::string assembly_writer::finish(const std::vector<symbol>& defined,
                                    const std::vector<left_out_symbol>& left_out) const {
    std::string source =
        "; Z80 source from dir80: pasmo and z80asm assemble it into the bytes it shows.\n";
    for (const left_out_symbol& s : left_out) {
        append_source_line(
            source, {},
            "left out: " + s.left_out.name + " = " + hex16(s.left_out.address) + ", " + s.reason);
    }
    for (const symbol& s : defined) {
        if (placed_.count(s.name) != 0) continue;
        std::string name = s.name + ":";
        name.append(name.size() < EQU_NAME_WIDTH ? EQU_NAME_WIDTH - name.size() : 1, ' ');
        source += name + "equ     " + hex16(s.address) + '\n';
    }
    return source + body_;
}

void assembly_writer::comment(std::string_view text) {
    if (text.empty()) {
        body_ += ";\n";
        return;
    }
    append_source_line(body_, {}, text);
}

}  // namespace dir80_host
