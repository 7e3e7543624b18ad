// SPDX-License-Identifier: MIT
#include "inputs/bload_input.h"

#include "errors.h"
#include "image/numbers.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr uint8_t BLOAD_ID = 0xfe;
constexpr size_t HEADER_SIZE = 7;
constexpr size_t RECORD = 128;

uint16_t word_at(std::string_view content, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(content[offset]) |
                                 static_cast<uint8_t>(content[offset + 1]) << 8);
}

struct bload_header {
    uint16_t start, end, exec;
    size_t length() const { return size_t{end} - start + 1; }
};

bload_header header_of(std::string_view content) {
    return {word_at(content, 1), word_at(content, 3), word_at(content, 5)};
}

}  // namespace

bool looks_like_bload_file(std::string_view content) {
    if (content.size() < HEADER_SIZE || static_cast<uint8_t>(content[0]) != BLOAD_ID) return false;
    const bload_header header = header_of(content);
    if (header.end < header.start) return false;
    const size_t data = content.size() - HEADER_SIZE;
    return data >= header.length() && data - header.length() < RECORD;
}

void load_bload_file(std::string_view content, const input_request& request,
                     loaded_program& program) {
    const std::string& file = request.file;
    if (content.empty() || static_cast<uint8_t>(content[0]) != BLOAD_ID) {
        throw input_error(file + ": not a BLOAD file: it does not start with 0xfe");
    }
    if (content.size() < HEADER_SIZE) {
        throw input_error(file + ": the BLOAD header is cut short: " +
                          std::to_string(content.size()) + " of 7 bytes");
    }
    const bload_header header = header_of(content);
    if (header.end < header.start) {
        throw input_error(file + ": the BLOAD header's end " + hex16(header.end) +
                          " lies before its start " + hex16(header.start));
    }
    const std::string span = hex16(header.start) + "-" + hex16(header.end);
    const size_t data = content.size() - HEADER_SIZE;
    size_t loaded = header.length();
    if (data < header.length()) {
        loaded = data;
        warn(file + ": the BLOAD header gives " + std::to_string(header.length()) + " bytes (" +
             span + ") and the file holds " + std::to_string(data) + "; those are loaded");
    } else if (data > header.length()) {
        warn(file + ": the BLOAD header gives " + std::to_string(header.length()) + " bytes (" +
             span + "); the file's " + std::to_string(data - header.length()) +
             " bytes after them are not loaded");
    }
    if (loaded > 0) {
        program.image.load(header.start,
                           reinterpret_cast<const uint8_t*>(content.data()) + HEADER_SIZE, loaded,
                           file, file);
    }
    if (header.exec < header.start || header.exec > header.end) {
        warn(file + ": the BLOAD header's execution address " + hex16(header.exec) +
             " lies outside its bytes (" + span + ")");
    }
    program.entries.push_back({header.exec, "bload_exec"});
    program.system = program_system::msx;
}

}  // namespace dir80_host
