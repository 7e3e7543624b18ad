// SPDX-License-Identifier: MIT
// Input arguments, formats and reading files.
#include "inputs/input_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "errors.h"
#include "inputs/file_reading.h"

namespace {

using namespace dir80_host;

TEST(input_argument, splits_an_origin_after_the_last_at_sign) {
    const struct {
        const char* argument;
        const char* file;
        std::optional<uint32_t> origin;
    } cases[] = {
        {"rom.bin", "rom.bin", std::nullopt},
        {"rom.bin@0x4000", "rom.bin", 0x4000},
        {"rom.bin@$c000", "rom.bin", 0xc000},
        {"rom.bin@8000h", "rom.bin", 0x8000},
        {"rom.bin@16", "rom.bin", 16},
        {"a@b/rom.bin@0", "a@b/rom.bin", 0},
        {"mail@home.bin", "mail@home.bin", std::nullopt},
        {"rom.bin@", "rom.bin@", std::nullopt},
        {"@16", "@16", std::nullopt},
    };
    for (const auto& c : cases) {
        const input_source source = parse_input_argument(c.argument);
        EXPECT_EQ(source.file, c.file) << c.argument;
        EXPECT_EQ(source.origin, c.origin) << c.argument;
    }
}

TEST(input_format, is_intel_hex_by_name_and_binary_otherwise) {
    for (const char* name : {"a.hex", "a.HEX", "a.ihx", "a.ihex", "a.ihe", "dir.bin/a.Hex"}) {
        EXPECT_EQ(format_for(name, ""), input_format::intel_hex) << name;
    }
    for (const char* name : {"a.bin", "a", "hex", "a.hex.bin", "a.hexx", "dir.hex/rom", "a."}) {
        EXPECT_EQ(format_for(name, ""), input_format::binary) << name;
    }
}

TEST(input_format, follows_names_and_content_for_the_other_formats) {
    const std::string tzx = std::string("ZXTape!\x1a\x01\x14", 10);
    const struct {
        const char* name;
        std::string content;
        input_format format;
    } cases[] = {
        {"hello.com", "\xc9", input_format::cpm},
        {"HELLO.COM", "\xc9", input_format::cpm},
        {"game.rom", "AB\x10\x40", input_format::msx},
        {"game.MX1", "AB\x10\x40", input_format::msx},
        {"48.rom", "\xf3\xaf", input_format::binary},  // a ROM dump, not a cartridge
        {"game.bin", "AB\x10\x40", input_format::binary},
        {"game.tzx", tzx, input_format::tape},
        {"game.dat", tzx, input_format::tape},  // libspectrum knows the signature
        {"game.sna", std::string(49179, '\0'), input_format::snapshot},
        {"game.z80", std::string(30, '\0'), input_format::snapshot},
        {"game.hex", tzx, input_format::intel_hex},
        {"zeros.bin", std::string(32, '\0'), input_format::binary},  // libspectrum would guess
    };
    for (const auto& c : cases) EXPECT_EQ(format_for(c.name, c.content), c.format) << c.name;
}

TEST(input_format, has_a_word_for_each_format) {
    for (const std::string& word : format_words()) {
        EXPECT_TRUE(format_of_word(word).has_value()) << word;
    }
    EXPECT_EQ(format_of_word("tape"), input_format::tape);
    EXPECT_EQ(format_of_word("auto"), input_format::automatic);
    EXPECT_FALSE(format_of_word("tap").has_value());
}

class input_files : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("dir80_input_files_test_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path folder;
};

TEST_F(input_files, reads_binary_content_whole) {
    const std::string content = std::string("\x00\xff\r\n\x1a", 5) + std::string(70000, 'x');
    EXPECT_EQ(read_file(write("big.bin", content)), content);
}

TEST_F(input_files, names_the_file_it_cannot_read) {
    const std::string missing = (folder / "missing.bin").string();
    EXPECT_THROW(read_file(missing), input_error);
    try {
        read_file(missing);
    } catch (const input_error& e) {
        EXPECT_EQ(std::string(e.what()), missing + ": cannot open: No such file or directory");
    }
    try {
        read_file(folder.string());
        ADD_FAILURE() << "a folder was read";
    } catch (const input_error& e) {
        EXPECT_EQ(std::string(e.what()), folder.string() + ": cannot read: Is a directory");
    }
}

TEST_F(input_files, loads_binary_at_its_origin_or_the_default_and_hex_by_records) {
    loaded_program program;
    input_options at_4000;
    at_4000.origin = 0x4000;
    input_options hex = at_4000, binary = at_4000;
    hex.format = input_format::intel_hex;
    binary.format = input_format::binary;
    binary.origin = 0x5000;
    load_input({write("a.bin", "\x3e\x41"), std::nullopt}, at_4000, program);
    load_input({write("b.bin", "\xc9"), 0x8000}, at_4000, program);
    EXPECT_EQ(
        load_input({write("c.rom", ":01100000C926\n:00000001FF\n"), std::nullopt}, hex, program),
        input_format::intel_hex);
    load_input({write("d.hex", "\x01"), std::nullopt}, binary, program);
    EXPECT_EQ(program.image.byte(0x4001), 0x41);
    EXPECT_EQ(program.image.byte(0x8000), 0xc9);
    EXPECT_EQ(program.image.byte(0x1000), 0xc9);
    EXPECT_EQ(program.image.byte(0x5000), 0x01);
}

TEST_F(input_files, refuses_an_empty_binary_and_an_origin_for_formats_that_place_themselves) {
    loaded_program program;
    EXPECT_THROW(load_input({write("e.bin", ""), std::nullopt}, {}, program), input_error);
    EXPECT_THROW(load_input({write("f.hex", ":00000001FF\n"), 0x4000}, {}, program), usage_error);
    EXPECT_THROW(load_input({write("g.com", "\xc9"), 0x4000}, {}, program), usage_error);
}

TEST_F(input_files, loads_the_rom_first_and_refuses_options_without_their_inputs) {
    input_options options;
    options.rom_file = write("48.rom", "\xf3\xaf");
    const loaded_program program = load_inputs({{write("code.bin", "\xc9"), 0x8000}}, options);
    EXPECT_EQ(program.image.byte(0x0001), 0xaf);
    EXPECT_EQ(program.image.byte(0x8000), 0xc9);

    options.rom_file = write("big.rom", std::string(0x4001, '\0'));
    EXPECT_THROW(load_inputs({{write("code.bin", "\xc9"), 0x8000}}, options), input_error);
    input_options page;
    page.page = 3;
    EXPECT_THROW(load_inputs({{write("code.bin", "\xc9"), 0x8000}}, page), usage_error);
    input_options blocks;
    blocks.tape_blocks = {tape_block_choice{1, std::nullopt}};
    EXPECT_THROW(load_inputs({{write("code.bin", "\xc9"), 0x8000}}, blocks), usage_error);
    EXPECT_THROW(list_blocks({{write("code.bin", "\xc9"), 0x8000}}, {}), usage_error);
}

}  // namespace
