// SPDX-License-Identifier: MIT
// Label file lines as pasmo, z80asm and people write them.
#include "symbols/symbol_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "errors.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

TEST(symbol_line, reads_the_assemblers_forms) {
    const struct {
        const char* line;
        const char* name;
        uint16_t address;
    } cases[] = {
        {"copy_done\tEQU 0402DH", "copy_done", 0x402d},  // pasmo
        {"idle\t\tEQU 0401EH", "idle", 0x401e},
        {"loop:\tequ $4006", "loop", 0x4006},  // z80asm
        {"start: equ 0x4000", "start", 0x4000},
        {"buffer = 0x8000", "buffer", 0x8000},
        {"buffer=32768", "buffer", 0x8000},
        {"buffer: = $8000", "buffer", 0x8000},
        {"  indented   Equ   10  ", "indented", 10},
        {"with_comment EQU 5 ; the count", "with_comment", 5},
        {"top equ 0ffffh\r", "top", 0xffff},
        {"$local: equ $0000", "$local", 0},
        {"._?@name9 = 1", "._?@name9", 1},
        {"_main                           = $8024 ; addr, public, , main_c, code_compiler, "
         "main.c:3",
         "_main", 0x8024},                                   // z88dk map
        {"main.loop: EQU 0x00008003", "main.loop", 0x8003},  // sjasmplus
        {"chput: equ 00A2h", "chput", 0x00a2},               // openMSX
        {"calslt: equ #001C", "calslt", 0x001c},
        {"8000 main", "main", 0x8000},  // plain pairs: the bare address is hexadecimal
        {"main 8000", "main", 0x8000},
        {"pointer 0x6019", "pointer", 0x6019},
        {"$c000 screen_copy", "screen_copy", 0xc000},
        {"screen_copy\tC000h", "screen_copy", 0xc000},
        {"cafe 4000", "cafe", 0x4000},  // 4000 is no name: the address
        {"beef cafe", "cafe", 0xbeef},  // either way: the first is the address
        {"nameEQU 5", "nameEQU", 5},
        {"tabbed:\tEQU\t0x10", "tabbed", 0x10},
        {"mixed eQu 0ABCDH", "mixed", 0xabcd},
        {"gapped   EQU   $12\t \r", "gapped", 0x12},
        {"tight EQU 12;x", "tight", 12},
        {"cr_after\tEQU\r5", "cr_after", 5},  // one word after the name, then EQU
    };
    for (const auto& c : cases) {
        const symbol_line parsed = parse_symbol_line(c.line);
        const auto* definition = std::get_if<symbol_definition>(&parsed);
        ASSERT_NE(definition, nullptr) << c.line;
        EXPECT_EQ(definition->name, c.name);
        EXPECT_EQ(definition->address, c.address) << c.line;
    }
}

// "BANK:ADDRESS NAME", as WLA DX and the emulators that read its files
// write an address of a switched bank.
TEST(symbol_line, reads_an_address_with_its_bank) {
    const struct {
        const char* line;
        bank_id bank;
        uint16_t address;
    } cases[] = {
        {"03:8123 fetch", 3, 0x8123},
        {"1f:a000\tpage_31", 0x1f, 0xa000},
        {"8123 plain", NO_BANK, 0x8123},
    };
    for (const auto& c : cases) {
        const symbol_line parsed = parse_symbol_line(c.line);
        const auto* definition = std::get_if<symbol_definition>(&parsed);
        ASSERT_NE(definition, nullptr) << c.line;
        EXPECT_EQ(definition->bank, c.bank) << c.line;
        EXPECT_EQ(definition->address, c.address) << c.line;
    }
    EXPECT_TRUE(std::holds_alternative<line_error>(parse_symbol_line("103:8123 three_digits")));
}

TEST(symbol_file_reader, keeps_names_with_banks_apart_or_leaves_them_out) {
    symbol_table plain;
    std::vector<banked_symbol> banked;
    symbol_file_reader reader(plain);
    reader.keep_banked(&banked);
    reader.read("4100 service\n05:a000 page5\n06:a000 page6\n", "banks.sym");
    reader.finish();
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(banked.size(), 2u);
    EXPECT_EQ(banked[1].bank, 6);
    EXPECT_EQ(banked[1].named.name, "page6");

    std::ostringstream warnings;
    warning_stream() = &warnings;
    symbol_table without_banks;
    load_symbols("4100 service\n05:a000 page5\n06:a000 page6\n", "banks.sym", without_banks);
    warning_stream() = &std::cerr;
    EXPECT_EQ(without_banks.size(), 1u);
    EXPECT_EQ(warnings.str(),
              "dir80: warning: banks.sym:2: 2 names carry a bank, and the image has no banks: left "
              "out\n");
}

TEST(symbol_line, skips_blank_and_comment_lines) {
    for (const char* line : {"", "   ", "\t\r", "; a comment", "  ;; another = 5"}) {
        EXPECT_TRUE(std::holds_alternative<no_definition>(parse_symbol_line(line))) << line;
    }
}

TEST(symbol_line, explains_what_is_wrong) {
    const std::string forms =
        "malformed symbol line: expected NAME EQU VALUE, NAME: EQU VALUE, NAME = VALUE, ADDRESS "
        "NAME or NAME ADDRESS";
    const std::string long_name(199, 'n');
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {"pointer 0x60g9", forms},
        {"4000 4001", forms},
        {"dead EQU", forms},
        {"12345 big", "value 0x12345 of 'big' lies outside the 64 KiB address space"},
        {"9lives EQU 1", forms},
        {"name: 5", forms},
        {"name EQUAL 5", forms},
        {"a b EQU 5", forms},
        {"name EQU", forms},
        {"name =", "malformed symbol line: no value after the name"},
        {"name EQU ;5", forms},
        {"name EQU zz", "'zz' is not a number"},
        {"name EQU 1 2", "'1 2' is not a number"},
        {"name EQU 0GH\r", "'0GH' is not a number"},
        {"name: EQU 0x1FFFF", "value 0x1ffff of 'name' lies outside the 64 KiB address space"},
        {"name = -1", "'-1' is not a number"},
        {"huge = 0x12345", "value 0x12345 of 'huge' lies outside the 64 KiB address space"},
        {long_name + " = 1", "the name is longer than 198 characters"},
    };
    for (const auto& c : cases) {
        const symbol_line parsed = parse_symbol_line(c.line);
        const auto* error = std::get_if<line_error>(&parsed);
        ASSERT_NE(error, nullptr) << c.line;
        EXPECT_EQ(error->message, c.message) << c.line;
    }
    const symbol_line longest = parse_symbol_line(std::string(198, 'n') + " = 1");
    EXPECT_TRUE(std::holds_alternative<symbol_definition>(longest));
}

TEST(load_symbols, adds_every_definition_of_a_file) {
    symbol_table table;
    load_symbols("; labels\nstart EQU 04000H\n\nloop:\tequ $4006\r\nend = 0x4010", "t.sym", table);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.symbols()[0].name, "start");
    EXPECT_EQ(table.symbols()[1].name, "loop");
    EXPECT_EQ(table.symbols()[2].address, 0x4010);
}

TEST(load_symbols, takes_a_byte_order_mark_as_a_control_file_does) {
    symbol_table table;
    load_symbols("\xef\xbb\xbfstart EQU 04000H\n", "t.sym", table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.symbols()[0].name, "start");
}

TEST(load_symbols, refuses_a_file_of_which_no_line_defines_anything) {
    symbol_table table;
    try {
        load_symbols("; notes\n\nb EQU zz\nnot a symbol at all\n", "t.sym", table);
        FAIL() << "no error";
    } catch (const input_error& e) {
        EXPECT_STREQ(e.what(), "t.sym:3: 'zz' is not a number");
    }
}

TEST(load_symbols, reads_the_lines_it_can_and_warns_once_of_the_others) {
    const struct {
        const char* text;
        size_t symbols;
        const char* warning;
    } cases[] = {
        {"a = 1\n\nb EQU zz\nc = 3\n", 2,
         "dir80: warning: t.sym:3: skipped 'b EQU zz': 'zz' is not a number\n"},
        {"a = 1\nnot one\nc = 3\nnor this\nnor\tthis\n", 2,
         "dir80: warning: t.sym: skipped 3 lines that dir80 cannot read; the first, line 2, 'not "
         "one': malformed symbol line: expected NAME EQU VALUE, NAME: EQU VALUE, NAME = VALUE, "
         "ADDRESS NAME or NAME ADDRESS\n"},
        {"a = 1\n; only comments else\n\n", 1, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream warnings;
        std::ostream* const saved = warning_stream();
        warning_stream() = &warnings;
        symbol_table table;
        load_symbols(c.text, "t.sym", table);
        warning_stream() = saved;
        EXPECT_EQ(table.size(), c.symbols) << c.text;
        EXPECT_EQ(warnings.str(), c.warning) << c.text;
    }
}

TEST(symbol_file_reader, keeps_the_first_of_two_values_and_says_where_both_are) {
    std::ostringstream warnings;
    std::ostream* const saved = warning_stream();
    warning_stream() = &warnings;
    symbol_table table;
    symbol_file_reader reader(table);
    reader.read("start = 0x4000\nloop = 0x4005\nloop = 0x4005\n", "a.sym");
    reader.read("; again\nstart: equ $4010\n", "b.sym");
    warning_stream() = saved;
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.symbols()[0].name, "start");
    EXPECT_EQ(table.symbols()[0].address, 0x4000);
    EXPECT_EQ(table.symbols()[1].name, "loop");
    EXPECT_EQ(warnings.str(),
              "dir80: warning: b.sym:2: 'start' is defined again as 0x4010; its first "
              "definition, 0x4000 at a.sym:1, stands\n");
}

}  // namespace
