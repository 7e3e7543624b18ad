// SPDX-License-Identifier: MIT
// dw lines of address tables: in the listing, in source, and through a
// writer with no word form of its own.
#include "output/word_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/code_map.h"
#include "output/address_loop.h"
#include "output/assembly_writer.h"

namespace {

using namespace dir80_host;

TEST(word_lines, a_word_is_named_where_a_label_stands_exactly_at_its_value) {
    const std::vector<symbol> labels = {{"start", 0x4000}, {"first", 0x4010}, {"second", 0x4010}};
    EXPECT_EQ(name_at(labels, 0x4010), "first");
    EXPECT_EQ(name_at(labels, 0x4011), "");
    EXPECT_EQ(name_at({}, 0x4000), "");
    EXPECT_EQ(word_line_text(0x4010, "first"), "dw      first");
    EXPECT_EQ(word_line_text(0x0005, ""), "dw      0x0005");
}

// Counts the lines of each kind; words fall back to data.
class plain_writer : public line_writer {
public:
    void region(uint32_t) override {}
    void label(const symbol& label) override { lines += label.name + ":\n"; }
    void instruction(uint32_t, const char*, uint32_t, std::string_view) override {}
    void data(uint32_t address, uint32_t count, std::string_view note) override {
        lines += "data " + std::to_string(address) + " " + std::to_string(count) + " " +
                 std::string(note) + "\n";
    }
    void undecodable(uint32_t) override {}
    std::string lines;
};

TEST(word_lines, table_words_become_dw_lines_in_source_and_data_elsewhere) {
    memory_image image;
    const std::vector<uint8_t> bytes = {0x04, 0x00, 0x09, 0x00, 0xc9};
    image.load(0, bytes.data(), bytes.size(), "t.bin", "t.bin");
    code_map map;
    for (uint16_t at = 0; at < 4; ++at) map.roles[at] = byte_role::word;
    map.roles[4] = byte_role::instruction_start;
    map.lengths[4] = 1;
    map.notes = {{0, "guess: a table"}};
    const code_layout layout{&map, {{"table", 0}, {"handler", 4}}, {{0, "loaded at 0x0100"}}};
    const module_api no_module{};

    assembly_writer source(image, false);
    write_lines(no_module, image, {0, 3}, &layout, source);
    EXPECT_EQ(source.finish(layout.labels, {}),
              "; Z80 source from dir80: pasmo and z80asm assemble it into the bytes it shows.\n"
              "handler:        equ     0x0004\n"
              "\n"
              "        org     0x0000\n"
              "table:  ; loaded at 0x0100\n"
              "        dw      handler ; guess: a table\n"
              "        dw      0x0009\n");

    plain_writer plain;
    write_lines(no_module, image, {0, 3}, &layout, plain);
    EXPECT_EQ(plain.lines, "table:\ndata 0 2 guess: a table\ndata 2 2 \n");
}

}  // namespace
