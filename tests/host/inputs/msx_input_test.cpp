// SPDX-License-Identifier: MIT
// MSX cartridges: where they sit, what their headers name, and bad headers.
#include "inputs/msx_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "errors.h"
#include "fixture_files.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

loaded_program load(const std::string& content, const std::string& file = "t.rom") {
    input_request request;
    request.file = file;
    loaded_program program;
    load_msx_cartridge(content, request, program);
    return program;
}

std::string load_error(const std::string& content) {
    try {
        load(content);
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

std::string header(uint16_t init, uint16_t statement, uint16_t device, uint16_t text) {
    std::string h = "AB";
    for (uint16_t word : {init, statement, device, text}) {
        h += static_cast<char>(word & 0xff);
        h += static_cast<char>(word >> 8);
    }
    return h + std::string(6, '\0');
}

TEST(msx_input, places_each_cartridge_as_its_header_says) {
    const struct {
        const char* name;
        uint32_t first, last;
        std::vector<std::pair<uint16_t, std::string>> entries, labels;
    } cases[] = {
        {"cart16.rom", 0x4000, 0x7fff, {{0x4010, "msx_init"}, {0x401c, "msx_statement"}}, {}},
        {"cart32.rom", 0x4000, 0xbfff, {{0x4010, "msx_init"}, {0x4013, "msx_device"}}, {}},
        {"basic_cart.rom", 0x8000, 0x9fff, {}, {{0x8010, "msx_text"}}},
    };
    for (const auto& c : cases) {
        const std::string rom = dir80_test::fixture(c.name);
        const loaded_program program = load(rom, c.name);
        EXPECT_EQ(program.image.lowest(), c.first) << c.name;
        EXPECT_EQ(program.image.highest(), c.last) << c.name;
        for (size_t i = 0; i < rom.size(); ++i) {
            ASSERT_EQ(program.image.byte(c.first + static_cast<uint32_t>(i)),
                      static_cast<uint8_t>(rom[i]))
                << c.name << " " << i;
        }
        std::vector<std::pair<uint16_t, std::string>> entries, labels;
        for (const named_entry& e : program.entries) entries.emplace_back(e.address, e.label);
        for (const named_address& l : program.labels) labels.emplace_back(l.address, l.name);
        EXPECT_EQ(entries, c.entries) << c.name;
        EXPECT_EQ(labels, c.labels) << c.name;
        const bool text = !c.labels.empty();
        std::vector<std::tuple<uint32_t, uint32_t, known_data>> expected = {
            {c.first, 2, known_data::text}, {c.first + 2, 8, known_data::words}};
        if (text)
            expected = {{c.first, 2, known_data::text},
                        {c.first + 2, 6, known_data::words},
                        {c.first + 8, 2, known_data::bytes}};
        expected.emplace_back(c.first + 10, 6, known_data::bytes);
        std::vector<std::tuple<uint32_t, uint32_t, known_data>> blocks;
        for (const known_block& b : program.blocks) blocks.emplace_back(b.first, b.length, b.kind);
        EXPECT_EQ(blocks, expected) << c.name;
        EXPECT_EQ(program.system, program_system::msx);
    }
}

TEST(msx_input, names_what_is_wrong_with_a_header) {
    const std::string page(0x4000 - 16, '\xc9');
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"AC" + std::string(0x7fff, '\xc9'),
         "t.rom: 32769 bytes, with no \"AB\" or \"CD\" header, is more than the 32 KiB of an MSX "
         "BIOS at 0x0000"},
        {"CD\x10\x40", "t.rom: the MSX SUB-ROM header is cut short: 4 of 16 bytes"},
        {"CD" + std::string(14, '\0') + std::string(0x7ff1, '\xc9'),
         "t.rom: 32769 bytes is more than the 32 KiB an MSX SUB-ROM shows without a mapper, "
         "which dir80 does not model"},
        {"AB\x10\x40", "t.rom: the MSX cartridge header is cut short: 4 of 16 bytes"},
        {header(0x9000, 0x4010, 0, 0) + page,
         "t.rom: the MSX cartridge header's INIT address 0x9000 lies outside the cartridge past "
         "its header (0x4010-0x7fff)"},
        {header(0x4008, 0, 0, 0) + page,
         "t.rom: the MSX cartridge header's INIT address 0x4008 lies outside the cartridge past "
         "its header (0x4010-0x7fff)"},
        {header(0x4010, 0, 0, 0),
         "t.rom: the MSX cartridge header's INIT address 0x4010 lies outside the cartridge, "
         "which holds nothing past its header"},
        // Past 32 KiB a cartridge is a MegaROM, whose mapper its code shows.
        {header(0x4010, 0, 0, 0) + std::string(0x8000, '\0'),
         "t.rom: 32784 bytes, more than a plain cartridge's 32 KiB, and no store to any mapper's "
         "switching addresses: give --mapper ascii8, ascii16, konami or konami-scc"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.content), c.message);
    EXPECT_EQ(load_error(header(0x8010, 0, 0, 0) + page), "no error");  // at 0x8000
}

// The MSX2 SUB-ROM's header, "CD", stands at 0x0000; a ROM without either
// header, forced to be MSX, is the BIOS there, entered at the reset and the
// interrupts.
TEST(msx_input, reads_the_sub_rom_header_and_a_bios_without_one) {
    std::ostringstream warnings;
    std::ostream* const kept = warning_stream();
    warning_stream() = &warnings;
    const loaded_program subrom = load("CD" + std::string(14, '\0') + std::string(0x3ff0, '\xc9'));
    const loaded_program with_init =
        load(std::string("CD\x20\x00", 4) + std::string(12, '\0') + std::string(0x3ff0, '\xc9'));
    const loaded_program bios = load(std::string(0x8000, '\xc9'));
    warning_stream() = kept;

    EXPECT_EQ(subrom.image.lowest(), 0x0000u);
    EXPECT_TRUE(subrom.entries.empty());
    EXPECT_FALSE(subrom.cartridge);
    ASSERT_EQ(with_init.entries.size(), 1u);
    EXPECT_EQ(with_init.entries[0].address, 0x0020);
    EXPECT_FALSE(with_init.started_by_bios);
    EXPECT_EQ(warnings.str(),
              "dir80: warning: t.rom: the MSX SUB-ROM header names no INIT, STATEMENT, DEVICE or "
              "TEXT address: its entries are traced from the SUB-ROM's table\n");

    EXPECT_EQ(bios.image.lowest(), 0x0000u);
    EXPECT_EQ(bios.image.highest(), 0x7fffu);
    std::vector<uint16_t> entries;
    for (const named_entry& e : bios.entries) entries.push_back(e.address);
    EXPECT_EQ(entries, (std::vector<uint16_t>{0x0000, 0x0038, 0x0066}));
    EXPECT_EQ(bios.system, program_system::msx);
    EXPECT_TRUE(bios.blocks.empty());
}

TEST(msx_input, a_header_whose_reserved_bytes_are_set_is_short_init_alone) {
    // "AB", INIT, and the program's text at once: its words would lie
    // outside the cartridge (0x2061) or be taken for routines (0x6854).
    const std::string rom = std::string("AB\x10\x40") + "a This is!!" + '\x00' +
                            std::string(0x4000 - 16, '\xc9');
    std::ostringstream warnings;
    std::ostream* const kept = warning_stream();
    warning_stream() = &warnings;
    const loaded_program program = load(rom);
    warning_stream() = kept;

    ASSERT_EQ(program.entries.size(), 1u);
    EXPECT_EQ(program.entries[0].address, 0x4010);
    EXPECT_EQ(program.entries[0].label, "msx_init");
    EXPECT_TRUE(program.labels.empty());
    std::vector<std::tuple<uint32_t, uint32_t, known_data>> blocks;
    for (const known_block& b : program.blocks) blocks.emplace_back(b.first, b.length, b.kind);
    EXPECT_EQ(blocks, (std::vector<std::tuple<uint32_t, uint32_t, known_data>>{
                          {0x4000, 2, known_data::text}, {0x4002, 2, known_data::words}}));
    EXPECT_EQ(warnings.str(),
              "dir80: warning: t.rom: the MSX cartridge header's reserved bytes 0x400a-0x400f "
              "are not zero: read as a short header, INIT alone, with the program's bytes after "
              "it\n");

    // INIT must still lie in the cartridge, and be there at all.
    std::string outside = rom;
    outside[2] = '\x08';  // INIT 0x4008, in the header
    EXPECT_EQ(load_error(outside),
              "t.rom: the MSX cartridge header's INIT address 0x4008 lies outside the cartridge "
              "past its header (0x4010-0x7fff)");
}

TEST(msx_input, a_header_that_names_no_routine_loads_with_a_warning_and_no_entries) {
    const std::string page(0x4000 - 16, '\xc9');
    std::string short_header = header(0, 0, 0, 0) + page;
    short_header[12] = 'x';
    const struct {
        std::string content;
        std::string warning;
    } cases[] = {
        {header(0, 0, 0, 0) + page,
         "t.rom: the MSX cartridge header names no INIT, STATEMENT, DEVICE or TEXT address: "
         "no entry to trace from (give --entry)"},
        {short_header,
         "t.rom: the MSX cartridge header's reserved bytes 0x400a-0x400f are not zero: read as a "
         "short header, INIT alone, with the program's bytes after it\n"
         "dir80: warning: t.rom: the MSX cartridge header names no INIT address: no entry to "
         "trace from (give --entry)"},
    };
    for (const auto& c : cases) {
        std::ostringstream warnings;
        std::ostream* const kept = warning_stream();
        warning_stream() = &warnings;
        const loaded_program program = load(c.content);
        warning_stream() = kept;
        EXPECT_TRUE(program.entries.empty());
        EXPECT_TRUE(program.labels.empty());
        EXPECT_EQ(program.image.lowest(), 0x4000u);
        EXPECT_EQ(program.image.highest(), 0x7fffu);
        EXPECT_EQ(warnings.str(), "dir80: warning: " + c.warning + "\n");
    }
}

}  // namespace

namespace {

// A MegaROM of pages 8 KiB pages: page 0 with the header and code that maps
// page 1 at 0x6000 (ASCII8's 0x6800), the rest filled with the page's number.
std::string megarom(size_t pages) {
    std::string rom = header(0x4010, 0, 0, 0) + std::string("\x3e\x01\x32\x00\x68\xc9", 6);
    rom.resize(0x2000, '\0');
    for (size_t page = 1; page < pages; ++page) rom += std::string(0x2000, static_cast<char>(page));
    return rom;
}

TEST(msx_input, lists_a_megaroms_pages_in_the_slots_its_code_switches_them_into) {
    const loaded_program program = load(megarom(8));
    ASSERT_TRUE(program.banked);
    const banked_image& banked = *program.banked;
    EXPECT_EQ(banked.switching.mapper, mapper_kind::ascii8);
    EXPECT_EQ(banked.switching.listed_at[0], 0);  // the header's page at 0x4000
    EXPECT_EQ(banked.switching.listed_at[1], 1);  // where ld (0x6800),a puts it
    // Page 0 alone at 0x4000 is the fixed part; its INIT an entry there.
    EXPECT_TRUE(program.image.loaded(0x4000));
    ASSERT_EQ(program.entries.size(), 1u);
    EXPECT_EQ(program.entries[0].bank, NO_BANK);
    ASSERT_EQ(program.notes.size(), 1u);
    EXPECT_EQ(program.notes[0].substr(0, 35), "t.rom: mapper ascii8, from 1 store ");
}

TEST(msx_input, takes_the_mapper_asked_for_and_checks_the_pages_against_it) {
    input_request request;
    request.file = "t.rom";
    request.mapper = mapper_kind::ascii16;
    loaded_program program;
    load_msx_cartridge(megarom(8), request, program);
    ASSERT_TRUE(program.banked);
    EXPECT_EQ(program.banked->switching.bank_count, 4u);  // 16 KiB pages
    EXPECT_TRUE(program.notes.empty());
    loaded_program odd;
    try {
        load_msx_cartridge(megarom(9), request, odd);
        ADD_FAILURE() << "no error";
    } catch (const input_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "t.rom: 73728 bytes is no whole number of 16 KiB pages of the ascii16 mapper, up to 256");
    }
}

}  // namespace
