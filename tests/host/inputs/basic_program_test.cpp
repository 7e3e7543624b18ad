// SPDX-License-Identifier: MIT
// A BASIC loader's USR addresses and LOAD ... CODE statements, read from
// its tokens as the ROM stores them: each line below is written out byte
// by byte, a number as its digits, 0x0e and the five hidden bytes.
#include "inputs/basic_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

const std::string ENTER = "\r";
const std::string RANDOMIZE = "\xf9", PRINT = "\xf5", LET = "\xf1", USR = "\xc0", VAL = "\xb0";
const std::string LOAD = "\xef", CODE = "\xaf", SCREEN = "\xaa", DATA = "\xe4", REM = "\xea";

// The digits shown, then the hidden form.
std::string number(const std::string& digits, const std::string& five) {
    return digits + "\x0e" + five;
}

std::string small(uint32_t value) {
    return std::string("\x00\x00", 2) + static_cast<char>(value & 0xff) +
           static_cast<char>(value >> 8) + std::string(1, '\0');
}

std::string line(uint32_t number, const std::string& text) {
    const std::string body = text + ENTER;
    return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xff),
                       static_cast<char>(body.size() & 0xff), static_cast<char>(body.size() >> 8)} +
           body;
}

basic_facts read(const std::string& program) {
    return read_basic_program(reinterpret_cast<const uint8_t*>(program.data()), program.size());
}

TEST(basic_program, finds_usr_addresses_as_the_hidden_bytes_give_them) {
    const struct {
        const char* what;
        std::string text;
        std::vector<uint16_t> usr;
    } cases[] = {
        {"RANDOMIZE USR", RANDOMIZE + USR + number("32768", small(32768)), {32768}},
        {"PRINT USR", PRINT + USR + number("40000", small(40000)), {40000}},
        {"LET a=USR", LET + "a=" + USR + number("23296", small(23296)), {23296}},
        {"the digits shown lie", RANDOMIZE + USR + number("0", small(32768)), {32768}},
        {"the floating-point form",
         RANDOMIZE + USR + number("23296", std::string("\x8f\x36\x00\x00\x00", 5)),
         {23296}},
        {"USR (n)", RANDOMIZE + USR + "(" + number("32768", small(32768)) + ")", {32768}},
        {"USR VAL \"n\"", RANDOMIZE + USR + VAL + "\"32768\"", {32768}},
        {"a second statement", "CLS:" + RANDOMIZE + USR + number("30000", small(30000)), {30000}},
        {"past 65535",
         RANDOMIZE + USR + number("70000", std::string("\x91\x08\xb8\x00\x00", 5)),
         {}},
        {"negative", RANDOMIZE + USR + number("1", std::string("\x00\xff\xff\xff\x00", 5)), {}},
        {"a variable", RANDOMIZE + USR + "a", {}},
        {"inside a string", PRINT + "\"" + USR + number("1", small(1)) + "\"", {}},
        {"after REM", REM + USR + number("32768", small(32768)), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(line(10, c.text)).usr, c.usr) << c.what;
}

TEST(basic_program, lists_each_address_once_in_program_order) {
    const std::string program = line(10, RANDOMIZE + USR + number("40000", small(40000))) +
                                line(20, RANDOMIZE + USR + number("30000", small(30000))) +
                                line(30, RANDOMIZE + USR + number("40000", small(40000)));
    EXPECT_EQ(read(program).usr, (std::vector<uint16_t>{40000, 30000}));
}

TEST(basic_program, reads_the_loads_of_code_files) {
    const std::string program = line(10, LOAD + "\"\"" + CODE) +
                                line(20, LOAD + "\"game\"" + CODE + number("40000", small(40000)) +
                                             "," + number("100", small(100))) +
                                line(30, LOAD + "\"\"" + SCREEN) + line(40, LOAD + "\"\"") +
                                line(50, LOAD + "\"x\"" + DATA + "a()") +
                                line(60, LOAD + "n$" + CODE);
    const basic_facts facts = read(program);
    ASSERT_EQ(facts.code_loads.size(), 4u);
    EXPECT_FALSE(facts.code_loads[0].name);
    EXPECT_FALSE(facts.code_loads[0].address);
    EXPECT_EQ(facts.code_loads[1].name, "game");
    EXPECT_EQ(facts.code_loads[1].address, 40000);
    EXPECT_EQ(facts.code_loads[2].address, 0x4000);  // SCREEN$ is CODE 16384,6912
    EXPECT_FALSE(facts.code_loads[3].name);          // a name from a variable: any file
}

TEST(basic_program, stops_at_a_damaged_line_or_the_variables) {
    const std::string first = line(10, RANDOMIZE + USR + number("40000", small(40000)));
    std::string damaged = line(20, RANDOMIZE + USR + number("30000", small(30000)));
    damaged[2] = static_cast<char>(0xff);  // its length runs past the end
    EXPECT_EQ(read(first + damaged).usr, (std::vector<uint16_t>{40000}));
    // A variable's first byte is 0x40 or more: no line number is that high.
    const std::string variables = "\x61" + std::string(5, '\0') + USR;
    EXPECT_EQ(read(first + variables).usr, (std::vector<uint16_t>{40000}));
}

TEST(basic_program, names_match_as_the_rom_pads_them) {
    EXPECT_TRUE(basic_name_matches("game", "game      "));
    EXPECT_FALSE(basic_name_matches("game", "gamer     "));
    EXPECT_TRUE(basic_name_matches("a longer name", "a longer n"));
}

}  // namespace
