// SPDX-License-Identifier: MIT
// BLOAD files: where they load and start, and each odd header.
#include "inputs/bload_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "errors.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

std::string header(uint16_t start, uint16_t end, uint16_t exec) {
    std::string text(1, '\xfe');
    for (const uint16_t word : {start, end, exec}) {
        text += static_cast<char>(word & 0xff);
        text += static_cast<char>(word >> 8);
    }
    return text;
}

struct loaded {
    loaded_program program;
    std::string warnings;
    std::string error;
};

loaded load(const std::string& content) {
    loaded result;
    input_request request;
    request.file = "t.bin";
    std::ostringstream warnings;
    std::ostream* const kept = warning_stream();
    warning_stream() = &warnings;
    try {
        load_bload_file(content, request, result.program);
    } catch (const input_error& e) {
        result.error = e.what();
    }
    warning_stream() = kept;
    result.warnings = warnings.str();
    return result;
}

TEST(bload_input, loads_at_the_start_and_enters_at_the_execution_address) {
    const loaded file = load(header(0x9000, 0x9003, 0x9001) + std::string("\x00\x3e\x01\xc9", 4));
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.warnings, "");
    EXPECT_EQ(file.program.image.lowest(), 0x9000u);
    EXPECT_EQ(file.program.image.highest(), 0x9003u);
    EXPECT_EQ(file.program.image.byte(0x9002), 0x01);
    ASSERT_EQ(file.program.entries.size(), 1u);
    EXPECT_EQ(file.program.entries[0].address, 0x9001);
    EXPECT_EQ(file.program.entries[0].label, "bload_exec");
    EXPECT_EQ(file.program.system, program_system::msx);
    EXPECT_FALSE(file.program.cartridge);
}

TEST(bload_input, warns_of_an_odd_header_and_refuses_one_it_cannot_read) {
    const struct {
        std::string content;
        const char* warning;
        const char* error;
    } cases[] = {
        {header(0x9000, 0x9003, 0x9000) + "\xc9\xc9",
         "dir80: warning: t.bin: the BLOAD header gives 4 bytes (0x9000-0x9003) and the file "
         "holds 2; those are loaded\n",
         ""},
        {header(0x9000, 0x9000, 0x9000) + "\xc9\x1a\x1a",
         "dir80: warning: t.bin: the BLOAD header gives 1 bytes (0x9000-0x9000); the file's 2 "
         "bytes after them are not loaded\n",
         ""},
        {header(0x9000, 0x9000, 0xc000) + "\xc9",
         "dir80: warning: t.bin: the BLOAD header's execution address 0xc000 lies outside its "
         "bytes (0x9000-0x9000)\n",
         ""},
        {header(0x9000, 0x8fff, 0x9000) + "\xc9", "",
         "t.bin: the BLOAD header's end 0x8fff lies before its start 0x9000"},
        {std::string("\xfe\x00\x90", 3), "", "t.bin: the BLOAD header is cut short: 3 of 7 bytes"},
        {"\x3e\x01\xc9", "", "t.bin: not a BLOAD file: it does not start with 0xfe"},
    };
    for (const auto& c : cases) {
        const loaded file = load(c.content);
        EXPECT_EQ(file.warnings, c.warning) << c.content.size();
        EXPECT_EQ(file.error, c.error) << c.content.size();
    }
}

// Only a file whose header fits its size is taken for BLOAD by its name;
// any other .bin is raw bytes.
TEST(bload_input, is_told_by_a_header_that_fits_the_file) {
    EXPECT_TRUE(looks_like_bload_file(header(0x9000, 0x9001, 0x9000) + "\xc9\xc9"));
    EXPECT_TRUE(looks_like_bload_file(header(0x9000, 0x9001, 0x9000) + "\xc9\xc9" +
                                      std::string(100, '\x1a')));
    EXPECT_FALSE(looks_like_bload_file(header(0x9000, 0x9001, 0x9000) + "\xc9"));
    EXPECT_FALSE(looks_like_bload_file(header(0x9000, 0x9001, 0x9000) + std::string(200, '\0')));
    EXPECT_FALSE(looks_like_bload_file(header(0x9001, 0x9000, 0x9000) + "\xc9\xc9"));
    EXPECT_FALSE(looks_like_bload_file("\xfe\x01\x02\xc9"));
    EXPECT_FALSE(looks_like_bload_file(std::string("\x3e\x01\xc9\x00\x00\x00\x00\x00", 8)));
}

}  // namespace
