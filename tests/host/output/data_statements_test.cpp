// SPDX-License-Identifier: MIT
// Data statements in every base, as the documentation's examples of number
// bases lay them out; both assemblers read each form (checked by hand with
// pasmo and z80asm: %binary, -N, "c" in db, dw and ds).
#include "output/data_statements.h"

#include <gtest/gtest.h>

namespace dir80_host {
namespace {

class data_statements_test : public ::testing::Test {
protected:
    void SetUp() override {
        const uint8_t bytes[] = {0xaa, 0x17, 0x2b, 0x5f, 0xff, 0xf0, 0x2b, 0x80,
                                 'H',  'i',  ' ',  0x05, 0x21, 0x21, 0x21, 0x21,
                                 0x00, 0x80, '"',  'A'};
        image.load(40000, bytes, sizeof bytes, "d.bin", "d.bin");
    }
    std::string text(const data_statement& s, uint32_t offset = 0, uint32_t count = 0) {
        return statement_text(image, s, offset, count == 0 ? s.length : count, labels);
    }
    memory_image image;
    std::vector<symbol> labels = {{"start", 0x8000}};
};

TEST_F(data_statements_test, EachPartInItsBase) {
    // B 40000,8,b1:d2:h1,m1,b1,h2
    EXPECT_EQ(text({40000, 4, statement_form::bytes,
                    {{1, number_base::binary}, {2, number_base::decimal}, {1, number_base::hex}}}),
              "db      %10101010,23,43,0x5f");
    EXPECT_EQ(text({40004, 1, statement_form::bytes, {{1, number_base::negative}}}), "db      -1");
    EXPECT_EQ(text({40007, 1, statement_form::bytes, {{1, number_base::negative}}}), "db      -128");
    // T 40008,,3:n1: "Hi ",5
    EXPECT_EQ(text({40008, 4, statement_form::bytes, {{3, number_base::standard, true}, {1}}}),
              "db      \"Hi \",0x05");
    // A quote stays a number inside text, as the assemblers differ on it.
    EXPECT_EQ(text({40018, 2, statement_form::bytes, {{2, number_base::standard, true}}}),
              "db      0x22,\"A\"");
    EXPECT_EQ(text({40012, 4, statement_form::fill, {{4, number_base::character}}}), "ds      4,\"!\"");
    EXPECT_EQ(text({40016, 1, statement_form::fill, {{1}}}), "ds      1");
}

TEST_F(data_statements_test, WordsTakeNamesOnlyInTheirOwnForm) {
    EXPECT_EQ(text({40016, 4, statement_form::words, {{4}}}), "dw      start,0x4122");
    EXPECT_EQ(text({40016, 2, statement_form::words, {{2, number_base::decimal}}}), "dw      32768");
    EXPECT_EQ(text({40016, 2, statement_form::words, {{2, number_base::negative}}}), "dw      -32768");
    EXPECT_EQ(text({40016, 2, statement_form::words, {{2, number_base::binary}}}), "dw      %1000000000000000");
}

TEST_F(data_statements_test, APartOfAStatementCutByALabel) {
    const data_statement s{40000, 8, statement_form::bytes, {{2, number_base::decimal}, {6}}};
    EXPECT_EQ(text(s, 0, 1), "db      170");
    EXPECT_EQ(text(s, 1, 3), "db      23,0x2b,0x5f");
}

}  // namespace
}  // namespace dir80_host
