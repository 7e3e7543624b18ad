// The listing printer, over the module linked in directly.
#include "listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_callbacks.h"
#include "symbol_table.h"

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

}  // namespace
