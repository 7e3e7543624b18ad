// Input arguments, formats and reading files.
#include "input_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "errors.h"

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
        EXPECT_EQ(format_for(name), input_format::intel_hex) << name;
    }
    for (const char* name : {"a.bin", "a", "hex", "a.hex.bin", "a.hexx", "dir.hex/rom", "a."}) {
        EXPECT_EQ(format_for(name), input_format::binary) << name;
    }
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
    memory_image image;
    load_input({write("a.bin", "\x3e\x41"), std::nullopt}, input_format::automatic, 0x4000, image);
    load_input({write("b.bin", "\xc9"), 0x8000}, input_format::automatic, 0x4000, image);
    load_input({write("c.rom", ":01100000C926\n:00000001FF\n"), std::nullopt},
               input_format::intel_hex, 0x4000, image);
    load_input({write("d.hex", "\x01"), std::nullopt}, input_format::binary, 0x5000, image);
    EXPECT_EQ(image.byte(0x4001), 0x41);
    EXPECT_EQ(image.byte(0x8000), 0xc9);
    EXPECT_EQ(image.byte(0x1000), 0xc9);
    EXPECT_EQ(image.byte(0x5000), 0x01);
}

TEST_F(input_files, refuses_an_empty_binary_and_an_origin_for_hex) {
    memory_image image;
    EXPECT_THROW(load_input({write("e.bin", ""), std::nullopt}, input_format::automatic, 0, image),
                 input_error);
    EXPECT_THROW(
        load_input({write("f.hex", ":00000001FF\n"), 0x4000}, input_format::automatic, 0, image),
        usage_error);
}

}  // namespace
