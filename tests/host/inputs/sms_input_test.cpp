// SPDX-License-Identifier: MIT
// Master System ROMs: plain up to 48 KiB, in banks past it, their vectors as
// entries and their header checked against the ROM.
#include "inputs/sms_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "errors.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

struct loaded {
    loaded_program program;
    std::string warnings;
};

loaded load(const std::string& content) {
    std::ostringstream warnings;
    warning_stream() = &warnings;
    input_request request;
    request.file = "t.sms";
    loaded result;
    load_sms_cartridge(content, request, result.program);
    warning_stream() = &std::cerr;
    result.warnings = warnings.str();
    return result;
}

// A ROM of size bytes of fill with a header at 0x7ff0: its checksum as
// SMS Power's description makes it, less wrong, and the size code given.
std::string rom_with_header(size_t size, char fill, uint8_t size_code, int wrong = 0) {
    std::string rom(size, fill);
    rom.replace(0x7ff0, 8, "TMR SEGA");
    rom[0x7fff] = static_cast<char>(0x40 | size_code);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        if (i < 0x7ff0 || i >= 0x8000) sum += static_cast<uint8_t>(rom[i]);
    }
    sum += static_cast<uint32_t>(wrong);
    rom[0x7ffa] = static_cast<char>(sum & 0xff);
    rom[0x7ffb] = static_cast<char>((sum >> 8) & 0xff);
    return rom;
}

TEST(sms_input, checks_the_header_against_the_rom) {
    const struct {
        const char* name;
        std::string content;
        const char* warnings;
    } cases[] = {
        {"a header that agrees", rom_with_header(0x8000, '\x11', 0xc), ""},
        {"a wrong checksum", rom_with_header(0x8000, '\x11', 0xc, 1),
         "dir80: warning: t.sms: the header at 0x7ff0 gives the checksum 0x7ef1; the ROM's bytes sum to "
         "0x7ef0\n"},
        {"a size other than the file's", rom_with_header(0x8000, '\x00', 0xe),
         "dir80: warning: t.sms: the header at 0x7ff0 gives a ROM of 65536 bytes; the file holds 32768\n"},
        {"no header at all", std::string(0x4000, '\xc9'),
         "dir80: warning: t.sms: no \"TMR SEGA\" header at 0x7ff0, 0x3ff0 or 0x1ff0: its checksum and "
         "size are not checked\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(load(c.content).warnings, c.warnings) << c.name;
}

TEST(sms_input, keeps_48_kib_plain_and_lists_larger_roms_in_banks) {
    const loaded plain = load(rom_with_header(0xc000, '\xc9', 0xd));
    EXPECT_FALSE(plain.program.banked);
    EXPECT_TRUE(plain.program.image.loaded(0xbfff));
    ASSERT_EQ(plain.program.entries.size(), 3u);
    EXPECT_EQ(plain.program.entries[1].address, 0x0038);
    EXPECT_EQ(plain.program.entries[2].label, "sms_nmi");

    const loaded banked = load(rom_with_header(0x20000, '\xc9', 0xf));
    ASSERT_TRUE(banked.program.banked);
    const bank_switching& switching = banked.program.banked->switching;
    EXPECT_EQ(switching.bank_count, 8u);
    EXPECT_EQ(switching.listed_at, (std::vector<uint8_t>{0, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_TRUE(banked.program.image.loaded(0x7fff));   // banks 0 and 1: the fixed part
    EXPECT_FALSE(banked.program.image.loaded(0x8000));  // the switched slot
    EXPECT_EQ(banked.program.banks_at_start, (bank_state{0, 1, 2, NO_BANK}));
}

TEST(sms_input, names_the_file_and_what_is_wrong) {
    for (const auto& [content, message] :
         {std::pair{std::string(), "t.sms: the file is empty"},
          std::pair{std::string(0xc001, '\0'),
                    "t.sms: 49153 bytes is no whole number of the Sega mapper's 16 KiB banks, up to 256"}}) {
        try {
            load(content);
            ADD_FAILURE() << message << ": no error";
        } catch (const input_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
