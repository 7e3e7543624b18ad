// SPDX-License-Identifier: MIT
#include "project/control_plan.h"

#include <gtest/gtest.h>

#include <tuple>

#include "errors.h"

namespace dir80_host {
namespace {

class control_plan_test : public ::testing::Test {
protected:
    void SetUp() override {
        // 0x4000-0x40ff and 0x4200-0x42ff loaded, a gap between.
        const std::vector<uint8_t> bytes(0x100, 0);
        image.load(0x4000, bytes.data(), bytes.size(), "a.bin", "a.bin");
        image.load(0x4200, bytes.data(), bytes.size(), "b.bin", "b.bin");
    }
    control_plan plan(const std::string& text) {
        return plan_control_file(read_control_file(text, "p.ctl"), image);
    }
    std::string error_of(const std::string& text) {
        try {
            plan(text);
        } catch (const input_error& e) {
            return e.what();
        }
        return "(no error)";
    }
    memory_image image;
};

using block_fields = std::tuple<uint16_t, uint32_t, block_kind>;

std::vector<block_fields> fields_of(const std::vector<declared_block>& blocks) {
    std::vector<block_fields> fields;
    for (const declared_block& b : blocks) fields.emplace_back(b.first, b.length, b.kind);
    return fields;
}

TEST_F(control_plan_test, BlocksAndSubBlocksBecomeLoadedDeclaredRegions) {
    const control_plan p = plan(
        "c $4000\n"
        "c $4010\n"
        "b $4020\n"
        "T $4028,4\n"
        "  $402c,4 same kind as the block, a comment only\n"
        "W $4030\n"
        "i $4040\n"
        "w $40f0\n");
    const std::vector<block_fields> expected = {
        {0x4000, 0x10, block_kind::code},
        {0x4010, 0x10, block_kind::code},
        {0x4020, 0x08, block_kind::bytes},
        {0x4028, 0x04, block_kind::text},
        {0x402c, 0x04, block_kind::bytes},
        {0x4030, 0x10, block_kind::words},
        // The w block runs to the end of memory: loaded parts only.
        {0x40f0, 0x10, block_kind::words},
        {0x4200, 0x100, block_kind::words},
    };
    EXPECT_EQ(fields_of(p.blocks), expected);
}

TEST_F(control_plan_test, CommentsStandAboveTheirLinesAndEndCommentsAfterTheBlock) {
    const control_plan p = plan(
        "c $4000 Title\n"
        "D $4000 Description\n"
        "R $4000 HL address\n"
        "E $4000 End of the first\n"
        "N $4000 Start comment\n"
        "  $4004,2 Instruction comment\n"
        "M $4008,4 Several instructions\n"
        "b $4080 Second\n"
        "E $4080 End of the second\n");
    std::vector<std::pair<uint32_t, std::string>> headings;
    for (const placed_comment& c : p.headings) headings.emplace_back(c.address, c.text);
    const std::vector<std::pair<uint32_t, std::string>> expected_headings = {
        {0x4000, "Title"},
        {0x4000, "Description"},
        {0x4000, "HL address"},
        {0x4000, "Start comment"},
        {0x4080, "End of the first"},
        {0x4080, "Second"},
        // The second block reaches past the gap to the end of memory; it
        // ends after its last loaded byte.
        {0x4300, "End of the second"},
    };
    EXPECT_EQ(headings, expected_headings);
    EXPECT_TRUE(p.headings[4].closing);
    ASSERT_EQ(p.line_comments.size(), 2U);
    EXPECT_EQ(p.line_comments[0].address, 0x4004U);
    EXPECT_EQ(p.line_comments[1].text, "Several instructions");
}

TEST_F(control_plan_test, SettingsAndLabelsKeepTheirOrder) {
    const control_plan p = plan(
        "@ $4010 entry\n"
        "@ $4000 entry\n"
        "@ $4200 executed\n"
        "@ $0008 inline=until=0x38\n"
        "@ 0 no-guess\n"
        "@ 0 execution-map=maps/run.map\n"
        "@ $0d6b label=CLS\n");
    EXPECT_EQ(p.entries, (std::vector<uint16_t>{0x4010, 0x4000}));
    EXPECT_EQ(p.executed, (std::vector<uint16_t>{0x4200}));
    ASSERT_EQ(p.inline_rules.size(), 1U);
    EXPECT_EQ(p.inline_rules[0].target, 8);
    EXPECT_EQ(p.inline_rules[0].kind, inline_kind::until);
    EXPECT_EQ(p.inline_rules[0].terminator, 0x38);
    EXPECT_TRUE(p.no_guess);
    EXPECT_FALSE(p.data_labels);
    EXPECT_EQ(p.execution_maps, (std::vector<std::string>{"maps/run.map"}));
    EXPECT_TRUE(p.recorded_blocks.empty());
    const control_plan recorded = plan("@ $4000 declared=c,16\n@ $4010 declared=t,$20\n");
    ASSERT_EQ(recorded.recorded_blocks.size(), 2U);
    EXPECT_EQ(recorded.recorded_blocks[1].first, 0x4010);
    EXPECT_EQ(recorded.recorded_blocks[1].length, 0x20U);
    EXPECT_EQ(recorded.recorded_blocks[1].kind, block_kind::text);
    // A label may name an address outside the image, a ROM routine's.
    ASSERT_EQ(p.labels.size(), 1U);
    EXPECT_EQ(p.labels[0].address, 0x0d6b);
}

TEST_F(control_plan_test, ExecutionMapsAreFoundBesideTheControlFile) {
    const control_plan p =
        plan_control_file(read_control_file("@ 0 execution-map=run.map\n", "game/p.ctl"), image);
    EXPECT_EQ(p.execution_maps, (std::vector<std::string>{"game/run.map"}));
}

TEST(control_plan_blocks, AnInputsFixedBlocksStandWhereTheControlFileDeclaresNothing) {
    // A cartridge header the input fixes; the control file declares the
    // first of its words as bytes, and code further on.
    const std::vector<declared_block> fixed = {{0x4000, 2, block_kind::text},
                                               {0x4002, 8, block_kind::words},
                                               {0x400a, 6, block_kind::bytes}};
    const std::vector<declared_block> declared = {{0x4004, 2, block_kind::bytes},
                                                  {0x4010, 4, block_kind::code}};
    const std::vector<declared_block> blocks = with_declared_blocks(fixed, declared);
    std::string text;
    for (const declared_block& block : blocks) {
        text += std::to_string(block.first - 0x4000) + "+" + std::to_string(block.length) + ":" +
                std::to_string(static_cast<int>(block.kind)) + " ";
    }
    EXPECT_EQ(text, "0+2:2 4+2:1 10+6:1 16+4:0 ");
}

TEST_F(control_plan_test, AddressesThatMustBeLoadedAreChecked) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"c $4100\n", "p.ctl:1: the block c 0x4100 lies outside the image"},
        {"c $4000\nB $4150,2\n", "p.ctl:2: the sub-block at 0x4150 lies outside the image"},
        {"c $4000\nB $40f0,$20\n", "p.ctl:2: the sub-block's end 0x410f lies outside the image"},
        {"c $4000\nN $4100 x\n", "p.ctl:2: the comment at 0x4100 lies outside the image"},
        {"c $4000\nM $4100,2 x\n", "p.ctl:2: the comment at 0x4100 lies outside the image"},
        {"@ $8000 entry\n", "p.ctl:1: the entry 0x8000 lies outside the image"},
        {"@ $8000 executed\n", "p.ctl:1: the executed address 0x8000 lies outside the image"},
        {"@ $0008 inline=nul\n@ $0010 inline=lots\n", "p.ctl:2: @ inline '0x0010:lots': "},
        {"@ $0008 inline=1 2\n", "p.ctl:1: @ inline: '1 2' is not a rule"},
        {"@ $4000 declared=x,2\n", "p.ctl:1: @ declared takes a block letter and a length"},
        {"@ $4000 declared=i,2\n", "p.ctl:1: @ declared takes a block letter and a length"},
        {"@ $4000 declared=b,0\n", "p.ctl:1: @ declared takes a block letter and a length"},
        {"@ $4100 declared=b,2\n", "p.ctl:1: the declared block at 0x4100 lies outside the image"},
        {"@ $4010 declared=c,16\n@ $4008 declared=b,8\n",
         "p.ctl:2: the declared block at 0x4008 is out of order or overlaps the one before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = error_of(c.text);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

}  // namespace
}  // namespace dir80_host

namespace dir80_host {
namespace {

TEST(control_agreement, DeclaredBlocksThatTheMapAlreadyShowsChangeNothing) {
    code_map map;
    // 0x4000: a three-byte instruction; 0x4003-0x4006: a table of two words;
    // 0x4007: data; 0x4008: in-line data.
    map.roles[0x4000] = byte_role::instruction_start;
    map.roles[0x4001] = map.roles[0x4002] = byte_role::instruction_inside;
    for (uint16_t a = 0x4003; a < 0x4007; ++a) map.roles[a] = byte_role::word;
    map.tables = {0x4003};
    map.roles[0x4008] = byte_role::inline_data;
    const struct {
        declared_block block;
        bool agrees;
    } cases[] = {
        {{0x4000, 3, block_kind::code}, true},
        {{0x4001, 2, block_kind::code}, true},  // the end of an instruction that wraps
        {{0x4007, 1, block_kind::code}, false},
        {{0x4003, 4, block_kind::words}, true},
        {{0x4005, 2, block_kind::words}, false},  // not where a table starts
        {{0x4003, 3, block_kind::words}, false},
        {{0x4007, 1, block_kind::bytes}, true},
        {{0x4007, 1, block_kind::text}, true},
        {{0x4006, 2, block_kind::bytes}, false},  // a table's byte
        {{0x4008, 1, block_kind::zeros}, false},  // in-line data
        {{0x4002, 1, block_kind::unused}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block.first);
        EXPECT_EQ(agrees_with({c.block}, map), c.agrees);
    }
    EXPECT_FALSE(agrees_with({cases[0].block, cases[2].block}, map));
}

}  // namespace
}  // namespace dir80_host
