// SPDX-License-Identifier: MIT
// The listing printer, over the module linked in directly.
#include "output/address_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/code_labels.h"
#include "analysis/code_map.h"
#include "module/module_callbacks.h"
#include "symbols/symbol_table.h"

namespace {

using namespace dir80_host;

const module_api LINKED_MODULE = {vodis_init,     vodis_disassemble, vodis_ref_code,
                                  vodis_ref_data, vodis_options,     vodis_term};

class listing : public ::testing::Test {
protected:
    void SetUp() override {
        const char* message = nullptr;
        ASSERT_EQ(vodis_options("sym,op,ill,nomtx", &message), 1);
        serve_callbacks(image, symbols, 0);
        int32_t reserved = 0;
        vodis_init(read_memory, find_symbol, &reserved);
    }
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    }
    std::string list(uint32_t first, uint32_t last, bool references = false) {
        std::string out;
        list_instructions(LINKED_MODULE, image, {first, last}, {references}, out);
        return out;
    }
    // A traced listing: entries traced, targets labelled, lines laid out.
    std::string traced(uint32_t first, uint32_t last, std::vector<uint16_t> entries,
                       listing_options options = {}) {
        code_map map = trace_code(LINKED_MODULE, image, entries, false);
        note_references_outside(map, image, symbols);
        const symbol_table labels = make_labels(map, image, symbols, false);
        serve_callbacks(image, symbols, 0, &labels);
        const code_layout layout{&map, labels_by_address(symbols, labels)};
        std::string out;
        listing_writer writer(LINKED_MODULE, image, options, out);
        write_lines(LINKED_MODULE, image, {first, last}, &layout, writer);
        return out;
    }
    memory_image image;
    symbol_table symbols;
};

TEST_F(listing, prints_address_and_module_line_for_each_instruction) {
    load(0x4000, {0x21, 0x00, 0x80, 0x00, 0xc9});
    symbols.add("buffer", 0x8000);
    EXPECT_EQ(list(0x4000, 0x4004),
              "4000  @210080   ld      hl,0x8000{buffer}\n"
              "4003  @00       nop\n"
              "4004  @c9       ret\n");
}

TEST_F(listing, lists_only_instructions_that_start_in_the_range) {
    load(0x4000, {0x21, 0x00, 0x80, 0x00, 0xc9});
    EXPECT_EQ(list(0x4001, 0x4003),
              "4001  @00       nop\n"
              "4002  @80       add     a,b\n"
              "4003  @00       nop\n");
    EXPECT_EQ(list(0x4000, 0x4000), "4000  @210080   ld      hl,0x8000\n");
}

TEST_F(listing, skips_unloaded_gaps_and_marks_instructions_cut_off_by_them) {
    load(0x1000, {0x00, 0x21, 0x00});
    load(0x2000, {0x3e});
    load(0x2002, {0xc9});
    EXPECT_EQ(list(0x0000, 0xffff),
              "1000  @00       nop\n"
              "1001  ; cannot decode 0x21: the instruction runs into unloaded memory\n"
              "1002  @00       nop\n"
              "2000  ; cannot decode 0x3e: the instruction runs into unloaded memory\n"
              "2002  @c9       ret\n");
}

TEST_F(listing, an_instruction_at_the_top_wraps_to_address_zero) {
    load(0xfffe, {0x21, 0x34});
    load(0x0000, {0x12});
    EXPECT_EQ(list(0x0000, 0xffff),
              "0000  @12       ld      (de),a\n"
              "fffe  @213412   ld      hl,0x1234\n");
}

TEST_F(listing, reference_columns_follow_the_line_at_a_fixed_column) {
    load(0x4000, {0xc3, 0x00, 0x50, 0x21, 0x34, 0x12, 0x00, 0xd7});
    symbols.add(std::string(60, 'n'), 0x1234);
    const std::string out = list(0x4000, 0x4007, true);
    const std::string pad_jp(REFERENCE_COLUMN - 6 - 24, ' ');
    EXPECT_EQ(out, "4000  @c30050   jp      0x5000" + pad_jp + "code=0x5000\n" +
                       "4003  @213412   ld      hl,0x1234{" + std::string(60, 'n') +
                       "}  data=0x1234\n" + "4006  @00       nop\n" +
                       "4007  @d7       rst     0x10" +
                       std::string(REFERENCE_COLUMN - 6 - 22, ' ') + "code=0x0010\n");
}

TEST_F(listing, a_traced_listing_labels_targets_and_shows_unreached_bytes_as_data) {
    load(0x4000, {
                     0xcd, 0x07, 0x40,  // 4000 call 0x4007
                     0x18, 0xfe,        // 4003 jr 0x4003
                     'o', 'k',          // 4005
                     0x21, 0x05, 0x40,  // 4007 ld hl,0x4005
                     0xc9,              // 400a ret
                     0x01, 0x02,        // 400b
                 });
    symbols.add("start", 0x4000);
    symbols.add("message", 0x4005);
    EXPECT_EQ(traced(0x4000, 0x400c, {0x4000}),
              "start:\n"
              "4000  @cd0740   call    call_4007\n"
              "jump_4003:\n"
              "4003  @18fe     jr      jump_4003\n"
              "message:\n"
              "4005  @6f6b     db      0x6f,0x6b\n"
              "call_4007:\n"
              "4007  @210540   ld      hl,0x4005{message}\n"
              "400a  @c9       ret\n"
              "400b  @0102     db      0x01,0x02\n");
}

TEST_F(listing, data_lines_follow_the_byte_column_setting) {
    load(0x4000, {0xc9, 0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x00});
    const char* message = nullptr;
    ASSERT_EQ(vodis_options("noop", &message), 1);
    listing_options options;
    options.byte_column = false;
    EXPECT_EQ(traced(0x4000, 0x4006, {0x4000}, options),
              "4000  ret\n"
              "4001  db      \"Hello\",0x00\n");
}

TEST_F(listing, remarks_follow_the_line_and_its_references) {
    load(0x4000, {0x21, 0x34, 0x12, 0x18, 0xfc, 0xc3, 0x00, 0x90});
    listing_options options;
    options.references = true;
    EXPECT_EQ(traced(0x4000, 0x4007, {0x4000, 0x4005}, options),
              "4000  @213412   ld      hl,0x1234               data=0x1234\n"
              "4003  @18fc     jr      0x4001                  code=0x4001"
              "  ; not followed: 0x4001 lies inside the instruction at 0x4000\n"
              "4005  @c30090   jp      0x9000                  code=0x9000"
              "  ; not followed: 0x9000 lies outside the image\n");
}

TEST_F(listing, a_range_that_starts_inside_an_instruction_shows_its_rest_as_data) {
    load(0x4000, {0x21, 0x34, 0x12, 0xc9});
    EXPECT_EQ(traced(0x4001, 0x4003, {0x4000}),
              "4001  @3412     db      0x34,0x12  ; inside the instruction at 0x4000\n"
              "4003  @c9       ret\n");
}

TEST_F(listing, labels_and_remarks_break_data_runs_and_gaps_end_them) {
    load(0x4000, {0xc9, 0x01, 0x02, 0x03, 0x04});
    load(0x5000, {0x05});
    symbols.add("table", 0x4003);
    symbols.add("inside_nothing", 0x4fff);
    EXPECT_EQ(traced(0x4000, 0x5000, {0x4000}),
              "4000  @c9       ret\n"
              "4001  @0102     db      0x01,0x02\n"
              "table:\n"
              "4003  @0304     db      0x03,0x04\n"
              "5000  @05       db      0x05\n");
}

TEST_F(listing, runs_of_sixteen_equal_data_bytes_become_fill_lines) {
    std::vector<uint8_t> bytes = {0xc9, 0x01, 0x02};  // ret, then data
    bytes.insert(bytes.end(), 15, 0xff);                // one short of a fill
    bytes.push_back(0x07);
    bytes.insert(bytes.end(), 16, 0x00);
    bytes.push_back(0x09);
    bytes.insert(bytes.end(), 20, 0xff);
    load(0x4000, bytes);
    EXPECT_EQ(traced(0x4000, 0x4037, {0x4000}),
              "4000  @c9       ret\n"
              "4001  @0102ffff db      0x01,0x02,0xff,0xff,0xff,0xff,0xff,0xff\n"
              "4009  @ffffffff db      0xff,0xff,0xff,0xff,0xff,0xff,0xff,0xff\n"
              "4011  @ff07     db      0xff,0x07\n"
              "4013  @00000000 ds      16\n"
              "4023  @09       db      0x09\n"
              "4024  @ffffffff ds      20,0xff\n");
}

}  // namespace

TEST(wrapped_comment, splits_at_blanks_and_cuts_words_longer_than_a_line) {
    EXPECT_EQ(wrapped_comment("", 10), (std::vector<std::string>{""}));
    EXPECT_EQ(wrapped_comment("12345678", 10), (std::vector<std::string>{"12345678"}));
    EXPECT_EQ(wrapped_comment("1234 6789", 10), (std::vector<std::string>{"1234", "6789"}));
    EXPECT_EQ(wrapped_comment("123456789abc", 10), (std::vector<std::string>{"12345678", "9abc"}));
    EXPECT_EQ(wrapped_comment("12 45   789", 8), (std::vector<std::string>{"12 45", "789"}));
}
