// SPDX-License-Identifier: MIT
// Written label files: the one form, read back as the same labels.
#include "symbols/symbol_writer.h"

#include <gtest/gtest.h>

#include "symbols/symbol_file.h"

namespace {

using namespace dir80_host;

TEST(symbol_writer, writes_labels_that_read_back_the_same) {
    const std::vector<symbol> labels = {
        {"wboot", 0x0000},     {"bdos", 0x0005},  {"call_4021", 0x4021},
        {"main.loop", 0x8003}, {"$temp", 0xc000}, {"top", 0xffff},
    };
    const std::string text = symbol_file_text(labels);
    EXPECT_EQ(text,
              "wboot: equ 0x0000\n"
              "bdos: equ 0x0005\n"
              "call_4021: equ 0x4021\n"
              "main.loop: equ 0x8003\n"
              "$temp: equ 0xc000 ; not a name both assemblers take\n"
              "top: equ 0xffff\n");
    symbol_table read;
    load_symbols(text, "labels.sym", read);
    ASSERT_EQ(read.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(read.symbols()[i].name, labels[i].name);
        EXPECT_EQ(read.symbols()[i].address, labels[i].address);
    }
}

}  // namespace
