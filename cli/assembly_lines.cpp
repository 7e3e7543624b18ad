#include "assembly_lines.h"

#include <algorithm>

#include "assembler_text.h"
#include "data_lines.h"
#include "numbers.h"

namespace dir80_host {

namespace {

constexpr const char* INDENT = "        ";
constexpr size_t RAW_BYTES_PER_LINE = 8;
constexpr size_t EQU_NAME_WIDTH = 16;

constexpr char HEX_DIGITS[] = "0123456789abcdef";

uint16_t wrapped(uint32_t address) { return static_cast<uint16_t>(address & 0xffff); }

void append_comment(std::string& line, std::string_view comment) {
    if (comment.empty()) return;
    line += " ; ";
    line += comment;
}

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

void assembly_writer::instruction(uint32_t address, const char* text, uint32_t length,
                                  std::string_view note) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = image_.byte(wrapped(address + static_cast<uint32_t>(i)));
    }
    const std::optional<std::string> source =
        assembler_text(text, bytes.data(), bytes.size(), wrapped(address), restart_parameters_);
    if (source) {
        body_ += INDENT + *source;
        if (!note.empty()) {
            body_ += "  ; ";
            body_ += note;
        }
        body_ += '\n';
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
    for_each_data_line(image_, address, count, [&](uint32_t, const data_line& line) {
        std::string text = INDENT + line.text;
        append_comment(text, note);
        body_ += text + '\n';
        note = {};
    });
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
            const uint8_t byte = image_.byte(wrapped(address + i));
            line += i > done ? ",0x" : "0x";
            line += HEX_DIGITS[byte >> 4];
            line += HEX_DIGITS[byte & 0xf];
        }
        if (done == 0) append_comment(line, comment);
        body_ += line + '\n';
        done = end;
    }
}

std::string assembly_writer::finish(const std::vector<symbol>& defined,
                                    const std::vector<left_out_symbol>& left_out) const {
    std::string source =
        "; Z80 source from dir80: pasmo and z80asm assemble it into the bytes it shows.\n";
    for (const left_out_symbol& s : left_out) {
        source += "; left out: " + s.left_out.name + " = " + hex16(s.left_out.address) + ", " +
                  s.reason + '\n';
    }
    for (const symbol& s : defined) {
        if (placed_.count(s.name) != 0) continue;
        std::string name = s.name + ":";
        name.append(name.size() < EQU_NAME_WIDTH ? EQU_NAME_WIDTH - name.size() : 1, ' ');
        source += name + "equ     " + hex16(s.address) + '\n';
    }
    return source + body_;
}

}  // namespace dir80_host
