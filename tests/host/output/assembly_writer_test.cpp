// SPDX-License-Identifier: MIT
// The assembler-source form over the module linked in directly: regions,
// labels and equ lines, and the db lines for what has no text.
#include "output/assembly_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/code_labels.h"
#include "analysis/code_map.h"
#include "module/module_callbacks.h"
#include "output/address_loop.h"
#include "symbols/assembler_names.h"

namespace {

using namespace dir80_host;

const module_api LINKED_MODULE = {vodis_init,     vodis_disassemble, vodis_ref_code,
                                  vodis_ref_data, vodis_options,     vodis_term};

const std::string HEADING =
    "; Z80 source from dir80: pasmo and z80asm assemble it into the bytes it shows.\n";

class assembly : public ::testing::Test {
protected:
    void SetUp() override {
        const char* message = nullptr;
        ASSERT_EQ(vodis_options("sym,noop,ill,nomtx", &message), 1);
        int32_t reserved = 0;
        vodis_init(read_memory, find_symbol, &reserved);
    }
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    }
    // As dir80 --asm does it: traced from entries, or swept without.
    std::string source(const std::vector<uint16_t>& entries) {
        const assembler_symbols selected = select_assembler_symbols(user);
        serve_callbacks(image, selected.usable, 0);
        const address_range range{image.lowest(), image.highest()};
        code_map map = entries.empty() ? sweep_code(LINKED_MODULE, image, range, false)
                                       : trace_code(LINKED_MODULE, image, entries, false);
        if (!entries.empty()) note_references_outside(map, image, selected.usable);
        const symbol_table labels = make_labels(map, image, selected.usable, false);
        serve_callbacks(image, selected.usable, 0, &labels);
        const code_layout layout{&map, labels_by_address(selected.usable, labels)};
        assembly_writer writer(image, false);
        write_lines(LINKED_MODULE, image, range, &layout, writer);
        return writer.finish(layout.labels, selected.left_out);
    }
    memory_image image;
    symbol_table user;
};

TEST_F(assembly, regions_get_org_lines_and_names_without_a_line_get_equ) {
    load(0x4000, {
                     0x21, 0x00, 0x80,  // 4000 ld hl,buffer
                     0xcd, 0x00, 0x50,  // 4003 call 0x5000
                     0xc9,              // 4006 ret
                     0x41, 0x42,        // 4007 data
                 });
    load(0x5000, {0xdd, 0x00, 0xc9});  // nop behind an unused prefix; ret
    user.add("start", 0x4000);
    user.add("inner", 0x4001);
    user.add("buffer", 0x8000);
    user.add("x$", 0x4006);
    user.add("mid", 0x4008);
    EXPECT_EQ(source({0x4000}),
              HEADING +
                  "; left out: x$ = 0x4006, not a name that both assemblers take\n"
                  "inner:          equ     0x4001\n"
                  "buffer:         equ     0x8000\n"
                  "\n"
                  "        org     0x4000\n"
                  "start:\n"
                  "        ld      hl,buffer\n"
                  "        call    call_5000\n"
                  "        ret\n"
                  "        db      0x41\n"
                  "mid:\n"
                  "        db      0x42\n"
                  "\n"
                  "        org     0x5000\n"
                  "call_5000:\n"
                  "        db      0xdd,0x00 ; nop\n"
                  "        ret\n");
}

TEST_F(assembly, an_instruction_across_ffff_goes_out_as_two_pieces_of_db) {
    load(0xfffe, {0x21, 0x00});
    load(0x0000, {0x80, 0xc9});
    EXPECT_EQ(source({0xfffe}),
              HEADING +
                  "\n"
                  "        org     0x0000\n"
                  "        db      0x80 ; inside the instruction at 0xfffe\n"
                  "        ret\n"
                  "\n"
                  "        org     0xfffe\n"
                  "        db      0x21,0x00 ; ld      hl,0x8000 (continues at 0x0000)\n");
}

TEST_F(assembly, long_db_lines_split_and_remarks_ride_along) {
    load(0x4000, {0xdd, 0xcb, 0x05, 0x30, 0xc3, 0x00, 0x90});
    load(0x5000, {0xdd, 0x21});  // cut off by the end of the image
    EXPECT_EQ(source({}),
              HEADING +
                  "\n"
                  "        org     0x4000\n"
                  "        db      0xdd,0xcb,0x05,0x30 ; ???     b illegal-shift/rotate-op; "
                  "cpu: sll (ix+0x05),b\n"
                  "        jp      0x9000\n"
                  "\n"
                  "        org     0x5000\n"
                  "        db      0xdd ; cannot decode: the instruction runs into "
                  "unloaded memory\n"
                  "        db      0x21 ; cannot decode: the instruction runs into "
                  "unloaded memory\n");
}

}  // namespace
