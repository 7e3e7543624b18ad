// SPDX-License-Identifier: MIT
#include "inputs/msx_input.h"

#include <array>

#include "errors.h"
#include "image/numbers.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr size_t HEADER_SIZE = 16;
constexpr size_t PAGE_SIZE = 0x4000;
constexpr size_t LARGEST_CARTRIDGE = 2 * PAGE_SIZE;  // without a mapper
constexpr uint32_t PAGE1 = 0x4000;
constexpr uint32_t PAGE2 = 0x8000;

struct header_field {
    size_t offset;
    const char* name;
    const char* label;
    bool code;
};

constexpr std::array<header_field, 4> FIELDS = {{
    {2, "INIT", "msx_init", true},
    {4, "STATEMENT", "msx_statement", true},
    {6, "DEVICE", "msx_device", true},
    {8, "TEXT", "msx_text", false},
}};

// The header's six reserved bytes are zero. Where they are not, the
// cartridge has the short header that many programs use: "AB" and INIT,
// with its own bytes right after, which are no addresses.
constexpr size_t SHORT_HEADER_FIELDS = 1;
constexpr size_t RESERVED_FIRST = 10;

bool has_short_header(std::string_view content) {
    for (size_t i = RESERVED_FIRST; i < HEADER_SIZE; ++i) {
        if (content[i] != '\0') return true;
    }
    return false;
}

uint16_t word_at(std::string_view content, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(content[offset]) |
                                 static_cast<uint8_t>(content[offset + 1]) << 8);
}

// Where the cartridge sits: 0x4000, unless a ROM of one page has all its
// header addresses in the page above.
uint32_t origin_of(std::string_view content, size_t fields) {
    if (content.size() > PAGE_SIZE) return PAGE1;
    bool any = false;
    for (size_t i = 0; i < fields; ++i) {
        const header_field& field = FIELDS[i];
        const uint16_t address = word_at(content, field.offset);
        if (address == 0) continue;
        if (address < PAGE2 || address >= PAGE2 + PAGE_SIZE) return PAGE1;
        any = true;
    }
    return any ? PAGE2 : PAGE1;
}

}  // namespace

bool looks_like_msx_cartridge(std::string_view content) {
    return content.size() >= 2 && content[0] == 'A' && content[1] == 'B';
}

void load_msx_cartridge(std::string_view content, const input_request& request,
                        loaded_program& program) {
    const std::string& file = request.file;
    if (!looks_like_msx_cartridge(content)) {
        throw input_error(file + ": not an MSX cartridge: it does not start with \"AB\"");
    }
    if (content.size() < HEADER_SIZE) {
        throw input_error(file + ": the MSX cartridge header is cut short: " +
                          std::to_string(content.size()) + " of 16 bytes");
    }
    if (content.size() > LARGEST_CARTRIDGE) {
        throw input_error(file + ": " + std::to_string(content.size()) +
                          " bytes is more than the 32 KiB an MSX cartridge shows without a "
                          "mapper, which dir80 does not model");
    }
    const bool short_header = has_short_header(content);
    const size_t fields = short_header ? SHORT_HEADER_FIELDS : FIELDS.size();
    const uint32_t origin = origin_of(content, fields);
    const uint32_t end = origin + static_cast<uint32_t>(content.size());
    bool any = false;
    for (size_t i = 0; i < fields; ++i) {
        const header_field& field = FIELDS[i];
        const uint16_t address = word_at(content, field.offset);
        if (address == 0) continue;
        any = true;
        if (content.size() == HEADER_SIZE) {
            throw input_error(file + ": the MSX cartridge header's " + field.name + " address " +
                              hex16(address) +
                              " lies outside the cartridge, which holds nothing past its header");
        }
        if (address < origin + HEADER_SIZE || address >= end) {
            throw input_error(file + ": the MSX cartridge header's " + field.name + " address " +
                              hex16(address) + " lies outside the cartridge past its header (" +
                              hex16(origin + HEADER_SIZE) + "-" + hex16(end - 1) + ")");
        }
    }
    if (short_header) {
        warn(file + ": the MSX cartridge header's reserved bytes " +
             hex16(origin + RESERVED_FIRST) + "-" + hex16(origin + HEADER_SIZE - 1) +
             " are not zero: read as a short header, INIT alone, with the program's bytes after it");
    }
    // Some cartridges hold no program to start, only routines that others
    // find by a signature (MSX-MUSIC's "APRLOPLL"): they are listed all the same.
    if (!any) {
        warn(file +
             (short_header ? ": the MSX cartridge header names no INIT address"
                           : ": the MSX cartridge header names no INIT, STATEMENT, DEVICE or "
                             "TEXT address") +
             ": no entry to trace from (give --entry)");
    }

    program.image.load(origin, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                       file, file);
    program.system = program_system::msx;
    for (size_t i = 0; i < fields; ++i) {
        const header_field& field = FIELDS[i];
        const uint16_t address = word_at(content, field.offset);
        if (address == 0) continue;
        if (field.code) {
            program.entries.push_back({address, field.label});
        } else {
            program.labels.push_back({address, field.label});
        }
    }
    // "AB", then INIT, STATEMENT and DEVICE as routine addresses; TEXT is a
    // word too, but where it is set it points at BASIC, not at code, and the
    // six reserved bytes are no addresses at all.
    const auto at = [&](size_t offset) { return static_cast<uint16_t>(origin + offset); };
    program.blocks.push_back({at(0), 2, known_data::text});
    if (short_header) {
        program.blocks.push_back({at(2), 2, known_data::words});
        return;
    }
    if (word_at(content, 8) == 0) {
        program.blocks.push_back({at(2), 8, known_data::words});
    } else {
        program.blocks.push_back({at(2), 6, known_data::words});
        program.blocks.push_back({at(8), 2, known_data::bytes});
    }
    program.blocks.push_back({at(10), 6, known_data::bytes});
}

}  // namespace dir80_host
