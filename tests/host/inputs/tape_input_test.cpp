// SPDX-License-Identifier: MIT
// Tapes through libspectrum: CODE files at their headers' addresses (or the
// BASIC loader's), the blocks chosen, at their own addresses or the user's,
// the BASIC loader's entries, the blocks left out, the block list, and each
// way a tape can be unusable.
#include "inputs/tape_input.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "fixture_files.h"
#include "inputs/intel_hex.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

loaded_program load_content(const std::string& content, const std::string& name,
                            std::vector<tape_block_choice> blocks = {}) {
    input_request request;
    request.file = name;
    request.tape_blocks = std::move(blocks);
    loaded_program program;
    load_tape(content, request, program);
    return program;
}

loaded_program load(const std::string& name, std::vector<uint32_t> blocks = {}) {
    std::vector<tape_block_choice> choices;
    for (const uint32_t block : blocks) choices.push_back({block, std::nullopt});
    return load_content(fixture(name), name, choices);
}

std::string load_error(const std::string& name, std::vector<uint32_t> blocks = {}) {
    try {
        load(name, std::move(blocks));
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

// A .tap block: its length, the flag, the payload and their XOR.
std::string tap_block(char flag, const std::string& payload) {
    std::string body = flag + payload;
    char check = 0;
    for (const char c : body) check = static_cast<char>(check ^ c);
    body += check;
    const size_t n = body.size();
    return std::string{static_cast<char>(n & 0xff), static_cast<char>(n >> 8)} + body;
}

std::string word(uint32_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

std::string tap_header(char type, std::string name, size_t length, uint32_t first,
                       uint32_t second) {
    name.resize(10, ' ');
    return tap_block(
        '\x00', type + name + word(static_cast<uint32_t>(length)) + word(first) + word(second));
}

std::string tap_program(const std::string& name, const std::string& program) {
    return tap_header('\x00', name, program.size(), 10, static_cast<uint32_t>(program.size())) +
           tap_block('\xff', program);
}

std::string tap_code(const std::string& name, uint32_t address, const std::string& bytes) {
    return tap_header('\x03', name, bytes.size(), address, 0x8000) + tap_block('\xff', bytes);
}

// A BASIC number: its digits, then 0x0e and the small-integer form.
std::string basic_number(uint32_t value) {
    return std::to_string(value) + std::string("\x0e\x00\x00", 3) + word(value) +
           std::string(1, '\0');
}

// A program line: its number (high byte first), its length, its text and
// the ENTER that ends it.
std::string basic_line(uint32_t number, const std::string& text) {
    const std::string line = text + '\r';
    return std::string{static_cast<char>(number >> 8), static_cast<char>(number & 0xff)} +
           word(static_cast<uint32_t>(line.size())) + line;
}

// Every loaded address of the image, with its byte.
std::vector<std::pair<uint32_t, uint8_t>> contents(const memory_image& image) {
    std::vector<std::pair<uint32_t, uint8_t>> bytes;
    for (uint32_t a = 0; a < memory_image::SIZE; ++a) {
        if (image.loaded(a)) bytes.emplace_back(a, image.byte(a));
    }
    return bytes;
}

memory_image assembled_binary(const std::string& name, uint32_t origin) {
    const std::string bytes = fixture(name);
    memory_image image;
    image.load(origin, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, name);
    return image;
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
        // 10 LOAD ""CODE : LOAD ""CODE : RANDOMIZE USR 36864
        ASSERT_EQ(program.entries.size(), 1u);
        EXPECT_EQ(program.entries[0].address, 0x9000);
        EXPECT_EQ(program.entries[0].label, "basic_usr");
        EXPECT_EQ(program.machine, machine_kind::spectrum48);  // what --emulate runs it on
        ASSERT_EQ(program.notes.size(), 1u);
        EXPECT_EQ(program.notes[0], std::string(name) +
                                        ": not loaded: blocks 0-1 (BASIC \"loader\"), block 6 "
                                        "(data without header: --tape-block 6@ADDR)");
    }
}

TEST(tape_input, loads_a_block_at_the_address_given) {
    const auto game = contents(assembled_binary("loaded_game.bin", 0x8000));
    const struct {
        const char* name;
        uint32_t block;
    } cases[] = {
        {"headerless.tap", 4},  // a data block without a header: its payload
        {"headerless.tzx", 4},
        {"basic_code.tap", 2},  // a CODE header: its data, at the address given
        {"basic_code.tap", 3},
        {"edge_loader.tzx", 4},  // turbo data with its own flag and checksum: the bytes between
    };
    for (const auto& c : cases) {
        const loaded_program program = load_content(fixture(c.name), c.name, {{c.block, 0x8000}});
        EXPECT_EQ(contents(program.image), game) << c.name << " block " << c.block;
    }
    // Bytes whose XOR is not zero have no flag and checksum to drop: they
    // load whole.
    const loaded_program raw =
        load_content(std::string("\x03\x00\x55\x01\x02", 5), "raw.tap", {{0, 0x8000}});
    EXPECT_EQ(contents(raw.image), (std::vector<std::pair<uint32_t, uint8_t>>{
                                       {0x8000, 0x55}, {0x8001, 0x01}, {0x8002, 0x02}}));
}

TEST(tape_input, loads_code_where_the_basic_loader_says) {
    // 10 LOAD "game" CODE 40000 before a CODE file "game" saved at 0x8000,
    // which another CODE file with a name the LOAD does not ask for precedes.
    const std::string line = "\xef\"game\"\xaf" + basic_number(40000);
    const std::string tape = tap_program("loader", basic_line(10, line)) +
                             tap_code("other", 0x6000, "\xc9") +
                             tap_code("game", 0x8000, "\xc9\xc9");
    const loaded_program program = load_content(tape, "where.tap");
    EXPECT_EQ(contents(program.image), (std::vector<std::pair<uint32_t, uint8_t>>{
                                           {0x6000, 0xc9}, {40000, 0xc9}, {40001, 0xc9}}));
}

TEST(tape_input, loads_the_code_files_of_the_blocks_chosen) {
    const auto routine = contents(assembled({"tape_routine.hex"}));
    for (const std::vector<uint32_t>& blocks :
         {std::vector<uint32_t>{4}, std::vector<uint32_t>{5}, std::vector<uint32_t>{5, 4}}) {
        EXPECT_EQ(contents(load("sample.tzx", blocks).image), routine) << blocks[0];
    }
}

TEST(tape_input, kept_whole_for_the_machine_with_its_basic_entries) {
    input_request request;
    request.file = "banks128.tzx";
    request.run_tapes = true;
    loaded_program program;
    load_tape(fixture("banks128.tzx"), request, program);
    ASSERT_TRUE(program.tape);
    EXPECT_EQ(program.tape->content, fixture("banks128.tzx"));
    EXPECT_TRUE(program.image.empty());
    ASSERT_EQ(program.entries.size(), 1u);
    EXPECT_EQ(program.entries[0].address, 0x5b00);
    // Its hardware block says it uses the 128K's memory.
    EXPECT_EQ(program.machine, machine_kind::spectrum128);
    EXPECT_TRUE(program.notes.empty());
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
         "--list-blocks; --load runs the tape's own loaders, --tape-block N@ADDR loads a block at "
         "ADDR)"},
        {"sample.tap",
         {7},
         "sample.tap: block 7 does not exist: the tape has blocks 0-6 (see --list-blocks)"},
        {"sample.tap",
         {0},
         "sample.tap: block 0 belongs to the program \"loader\": only CODE files are loaded "
         "(--tape-block 0@ADDR loads its bytes at ADDR)"},
        {"sample.tap",
         {6},
         "sample.tap: block 6 (data without header) has no header to give its address: "
         "--tape-block 6@ADDR loads it at ADDR"},
        {"sample48.z80", {}, "sample48.z80: not a .tap or .tzx tape"},
        {"turbo_loader.tzx",
         {2},
         "turbo_loader.tzx: block 2 (turbo speed data) has no header to give its address: "
         "--tape-block 2@ADDR loads it at ADDR"},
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
                     "file; choose the blocks with --tape-block (see --list-blocks)");
    }
    request.tape_blocks = {{5, std::nullopt}};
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
