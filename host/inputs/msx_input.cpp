// SPDX-License-Identifier: MIT
#include "inputs/msx_input.h"

#include <array>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/megarom_input.h"
#include "inputs/start_banks.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr size_t HEADER_SIZE = 16;
constexpr size_t PAGE_SIZE = 0x4000;
constexpr size_t LARGEST_CARTRIDGE = 2 * PAGE_SIZE;  // without a mapper
constexpr uint32_t PAGE1 = 0x4000;
constexpr uint32_t PAGE2 = 0x8000;
// The end of what a MegaROM shows at 0x4000-0xbfff.
constexpr uint32_t MEGAROM_END = 0xc000;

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

bool starts_with_id(std::string_view content, char first, char second) {
    return content.size() >= 2 && content[0] == first && content[1] == second;
}

// A system ROM without a header, named MSX by --format msx: the BIOS, from
// 0x0000, which the processor enters at the reset and at its interrupts.
void load_bios_image(std::string_view content, const input_request& request,
                     loaded_program& program) {
    const std::string& file = request.file;
    if (content.empty()) throw input_error(file + ": the file is empty");
    if (content.size() > LARGEST_CARTRIDGE) {
        throw input_error(file + ": " + std::to_string(content.size()) +
                          " bytes, with no \"AB\" or \"CD\" header, is more than the 32 KiB of an "
                          "MSX BIOS at 0x0000");
    }
    program.image.load(0, reinterpret_cast<const uint8_t*>(content.data()), content.size(), file,
                       file);
    for (const uint16_t entry : {uint16_t{0x0000}, uint16_t{0x0038}, uint16_t{0x0066}}) {
        if (entry < content.size()) program.entries.push_back({entry, ""});
    }
    program.system = program_system::msx;
}

}  // namespace

bool looks_like_msx_cartridge(std::string_view content) {
    return starts_with_id(content, 'A', 'B') || starts_with_id(content, 'C', 'D');
}

void load_msx_cartridge(std::string_view content, const input_request& request,
                        loaded_program& program) {
    const std::string& file = request.file;
    if (!looks_like_msx_cartridge(content)) {
        load_bios_image(content, request, program);
        return;
    }
    // The MSX2 SUB-ROM has the header of a cartridge, with "CD", at 0x0000.
    const bool subrom = starts_with_id(content, 'C', 'D');
    const std::string what = subrom ? "MSX SUB-ROM" : "MSX cartridge";
    if (content.size() < HEADER_SIZE) {
        throw input_error(file + ": the " + what + " header is cut short: " +
                          std::to_string(content.size()) + " of 16 bytes");
    }
    // A cartridge larger than 32 KiB, or one given a mapper, is a MegaROM.
    const bool megarom = !subrom && (request.mapper || content.size() > LARGEST_CARTRIDGE);
    if (subrom && content.size() > LARGEST_CARTRIDGE) {
        throw input_error(file + ": " + std::to_string(content.size()) + " bytes is more than the 32 KiB an " +
                          what + " shows without a mapper, which dir80 does not model");
    }
    const bool short_header = has_short_header(content);
    const size_t fields = short_header ? SHORT_HEADER_FIELDS : FIELDS.size();
    const uint32_t origin = subrom ? 0 : megarom ? PAGE1 : origin_of(content, fields);
    const uint32_t end = megarom ? MEGAROM_END : origin + static_cast<uint32_t>(content.size());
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
            throw input_error(file + ": the " + what + " header's " + field.name + " address " +
                              hex16(address) + " lies outside the " +
                              (subrom ? "ROM" : "cartridge") + " past its header (" +
                              hex16(origin + HEADER_SIZE) + "-" + hex16(end - 1) + ")");
        }
    }
    if (short_header) {
        warn(file + ": the " + what + " header's reserved bytes " +
             hex16(origin + RESERVED_FIRST) + "-" + hex16(origin + HEADER_SIZE - 1) +
             " are not zero: read as a short header, INIT alone, with the program's bytes after it");
    }
    // Some cartridges hold no program to start, only routines that others
    // find by a signature (MSX-MUSIC's "APRLOPLL"): they are listed all the same.
    if (!any) {
        warn(file + ": the " + what +
             (short_header ? " header names no INIT address"
                           : " header names no INIT, STATEMENT, DEVICE or TEXT address") +
             (subrom ? ": its entries are traced from the SUB-ROM's table"
                     : ": no entry to trace from (give --entry)"));
    }

    if (megarom) {
        load_megarom_pages(content, request, program);
    } else {
        program.image.load(origin, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                           file, file);
    }
    program.system = program_system::msx;
    if (!subrom) {
        program.cartridge = address_range{origin, end - 1};
        if (const uint16_t init = word_at(content, 2); init != 0) program.started_by_bios = init;
    }
    for (size_t i = 0; i < fields; ++i) {
        const header_field& field = FIELDS[i];
        const uint16_t address = word_at(content, field.offset);
        if (address == 0) continue;
        // In a MegaROM, the page the reset shows there.
        const std::optional<bank_id> bank = bank_at_start(program, address);
        if (!bank) {
            warn(file + ": the header's " + field.name + " address " + hex16(address) +
                 " lies in a page that the reset shows elsewhere than where it is listed: not "
                 "traced");
            continue;
        }
        if (field.code) {
            program.entries.push_back({address, field.label, *bank});
        } else {
            program.labels.push_back({address, field.label, *bank});
        }
    }
    // "AB", then INIT, STATEMENT and DEVICE as routine addresses; TEXT is a
    // word too, but where it is set it points at BASIC, not at code, and the
    // six reserved bytes are no addresses at all.
    const auto at = [&](size_t offset) { return static_cast<uint16_t>(origin + offset); };
    const bank_id header_bank = bank_at_start(program, origin).value_or(NO_BANK);
    const auto add_block = [&](known_block block) {
        block.bank = header_bank;
        program.blocks.push_back(block);
    };
    add_block({at(0), 2, known_data::text});
    if (subrom) {
        // At 0x0000 a zero word would be taken for the address of code
        // there: the SUB-ROM's unset fields are bytes.
        for (size_t i = 0; i < fields; ++i) {
            const bool set = word_at(content, FIELDS[i].offset) != 0 && FIELDS[i].code;
            add_block({at(FIELDS[i].offset), 2, set ? known_data::words : known_data::bytes});
        }
        if (!short_header) add_block({at(10), 6, known_data::bytes});
        return;
    }
    if (short_header) {
        add_block({at(2), 2, known_data::words});
        return;
    }
    if (word_at(content, 8) == 0) {
        add_block({at(2), 8, known_data::words});
    } else {
        add_block({at(2), 6, known_data::words});
        add_block({at(8), 2, known_data::bytes});
    }
    add_block({at(10), 6, known_data::bytes});
}

}  // namespace dir80_host
