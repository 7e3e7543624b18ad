// SPDX-License-Identifier: MIT
// Tapes through libspectrum: CODE files at their headers' addresses, the
// blocks chosen, the block list, and each way a tape can be unusable.
#include "inputs/tape_input.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "fixture_files.h"
#include "inputs/intel_hex.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

loaded_program load(const std::string& name, std::vector<uint32_t> blocks = {}) {
    input_request request;
    request.file = name;
    request.tape_blocks = std::move(blocks);
    loaded_program program;
    load_tape(fixture(name), request, program);
    return program;
}

std::string load_error(const std::string& name, std::vector<uint32_t> blocks = {}) {
    try {
        load(name, std::move(blocks));
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

// Every loaded address of the image, with its byte.
std::vector<std::pair<uint32_t, uint8_t>> contents(const memory_image& image) {
    std::vector<std::pair<uint32_t, uint8_t>> bytes;
    for (uint32_t a = 0; a < memory_image::SIZE; ++a) {
        if (image.loaded(a)) bytes.emplace_back(a, image.byte(a));
    }
    return bytes;
}

memory_image assembled(const std::vector<std::string>& hex_files) {
    memory_image image;
    for (const std::string& name : hex_files) load_intel_hex(fixture(name), name, image);
    return image;
}

TEST(tape_input, loads_every_code_file_at_its_header_address) {
    const auto expected = contents(assembled({"../../../samples/sample.hex", "tape_routine.hex"}));
    for (const char* name : {"sample.tap", "sample.tzx"}) {
        const loaded_program program = load(name);
        EXPECT_EQ(contents(program.image), expected) << name;
        EXPECT_TRUE(program.entries.empty());
        EXPECT_EQ(program.machine, machine_kind::spectrum48);  // what --emulate runs it on
    }
}

TEST(tape_input, loads_the_code_files_of_the_blocks_chosen) {
    const auto routine = contents(assembled({"tape_routine.hex"}));
    for (const std::vector<uint32_t>& blocks :
         {std::vector<uint32_t>{4}, std::vector<uint32_t>{5}, std::vector<uint32_t>{5, 4}}) {
        EXPECT_EQ(contents(load("sample.tzx", blocks).image), routine) << blocks[0];
    }
}

TEST(tape_input, names_the_file_and_what_is_wrong) {
    const struct {
        const char* name;
        std::vector<uint32_t> blocks;
        std::string message;
    } cases[] = {
        {"truncated.tap", {}, "truncated.tap: not a readable tape: not enough data in buffer"},
        {"turbo_loader.tzx",
         {},
         "turbo_loader.tzx: the tape holds no CODE file with a standard header (see "
         "--list-blocks)"},
        {"sample.tap",
         {7},
         "sample.tap: block 7 does not exist: the tape has blocks 0-6 (see --list-blocks)"},
        {"sample.tap",
         {0},
         "sample.tap: block 0 belongs to the program \"loader\": only CODE files are loaded"},
        {"sample.tap",
         {6},
         "sample.tap: block 6 (data without header) has no header to give its address, so it "
         "cannot be loaded"},
        {"sample48.z80", {}, "sample48.z80: not a .tap or .tzx tape"},
        {"turbo_loader.tzx",
         {2},
         "turbo_loader.tzx: block 2 (turbo speed data) has no header to give its address, so it "
         "cannot be loaded"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.name, c.blocks), c.message) << c.name;
}

TEST(tape_input, refuses_a_code_file_shorter_than_its_header_says) {
    std::string tap = fixture("sample.tap");
    // Block 4, the "routine" header, says 16 bytes; make it say 17 (and fix
    // its checksum, which libspectrum does not check anyway).
    const size_t header = tap.find("routine") - 2;
    tap[header + 12] = 17;
    tap[header + 18] = static_cast<char>(tap[header + 18] ^ 16 ^ 17);
    input_request request;
    request.file = "long.tap";
    loaded_program program;
    try {
        load_tape(tap, request, program);
        FAIL() << "loaded";
    } catch (const input_error& e) {
        EXPECT_STREQ(e.what(),
                     "long.tap: block 5 holds 16 bytes where its header \"routine\" says 17");
    }
}

TEST(tape_input, asks_for_a_choice_where_code_files_overlap) {
    std::string tap = fixture("sample.tap");
    const size_t header = tap.find("routine") - 2;
    tap[header + 15] = 0x40;  // "routine" at 0x4000, over "sample"
    input_request request;
    request.file = "levels.tap";
    loaded_program program;
    try {
        load_tape(tap, request, program);
        FAIL() << "loaded";
    } catch (const input_error& e) {
        EXPECT_STREQ(e.what(),
                     "levels.tap: block 5: the byte at 0x4000 overlaps earlier data of the same "
                     "file; choose the CODE files with --tape-block (see --list-blocks)");
    }
    request.tape_blocks = {5};
    loaded_program chosen;
    load_tape(tap, request, chosen);
    EXPECT_EQ(chosen.image.lowest(), 0x4000u);
    EXPECT_EQ(chosen.image.highest(), 0x400fu);
}

TEST(tape_input, lists_the_same_blocks_as_tzxlist_numbers_them) {
    const std::string tap = list_tape_blocks(fixture("sample.tap"), "sample.tap");
    EXPECT_EQ(tap, list_tape_blocks(fixture("sample.tzx"), "sample.tzx"));
    EXPECT_EQ(tap,
              "block  type                    name          start   length\n"
              "    0  program header          \"loader\"      line 10     28\n"
              "    1  program                 \"loader\"      line 10     28\n"
              "    2  code header             \"sample\"      0x4000      86\n"
              "    3  code                    \"sample\"      0x4000      86\n"
              "    4  code header             \"routine\"     0x9000      16\n"
              "    5  code                    \"routine\"     0x9000      16\n"
              "    6  data without header                                8\n");
}

}  // namespace
