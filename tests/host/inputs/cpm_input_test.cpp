// SPDX-License-Identifier: MIT
// CP/M programs: at 0x0100, entered there, with the BDOS named.
#include "inputs/cpm_input.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "fixture_files.h"

namespace {

using namespace dir80_host;

std::string load_error(const std::string& content) {
    input_request request;
    request.file = "big.com";
    loaded_program program;
    try {
        load_cpm_program(content, request, program);
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(cpm_input, loads_the_program_at_0x0100_and_enters_it_there) {
    const std::string com = dir80_test::fixture("hello.com");
    input_request request;
    request.file = "hello.com";
    loaded_program program;
    load_cpm_program(com, request, program);
    EXPECT_EQ(program.image.lowest(), 0x0100u);
    EXPECT_EQ(program.image.highest(), 0x0100u + com.size() - 1);
    for (size_t i = 0; i < com.size(); ++i) {
        ASSERT_EQ(program.image.byte(static_cast<uint32_t>(0x100 + i)),
                  static_cast<uint8_t>(com[i]));
    }
    ASSERT_EQ(program.entries.size(), 1u);
    EXPECT_EQ(program.entries[0].address, 0x0100);
    ASSERT_EQ(program.labels.size(), 1u);
    EXPECT_EQ(program.labels[0].address, 0x0005);
    EXPECT_EQ(program.labels[0].name, "bdos");
    EXPECT_EQ(program.system, program_system::cpm);
}

// sdcc writes a program as Intel HEX records (.ihx); --format cpm reads them
// as the program.
TEST(cpm_input, loads_intel_hex_records_where_they_say_inside_the_program_area) {
    input_request request;
    request.file = "prog.ihx";
    loaded_program program;
    load_cpm_program(":01010000C935\n:02020000AFC984\n:0400000500000200F5\n:00000001FF\n",
                     request, program);
    EXPECT_TRUE(program.image.loaded(0x0100));
    EXPECT_FALSE(program.image.loaded(0x0101));
    EXPECT_EQ(program.image.byte(0x0201), 0xc9);
    ASSERT_EQ(program.entries.size(), 2u);
    EXPECT_EQ(program.entries[0].address, 0x0100);
    EXPECT_EQ(program.entries[1].address, 0x0200);  // the start address record's
    EXPECT_EQ(program.entries[1].label, "hex_start");
    EXPECT_EQ(program.system, program_system::cpm);

    EXPECT_EQ(load_error(":03005000C90000E4\n:00000001FF\n"),
              "big.com:1: the record loads 0x0050-0x0052, outside the CP/M program area "
              "0x0100-0xfeff");
    EXPECT_EQ(load_error(":00000001FF\n"), "big.com: the Intel HEX records load no bytes");
}

TEST(cpm_input, takes_up_to_0xff00_bytes) {
    EXPECT_EQ(load_error(std::string(0xff00, '\0')), "no error");
    EXPECT_EQ(load_error(std::string(0xff01, '\0')),
              "big.com: 65281 bytes is too large for a CP/M program, which holds at most 65280 "
              "(0x0100-0xffff)");
    EXPECT_EQ(load_error(""), "big.com: the file is empty");
}

}  // namespace
