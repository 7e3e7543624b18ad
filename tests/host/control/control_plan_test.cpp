// SPDX-License-Identifier: MIT
#include "control/control_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "errors.h"
#include "output/data_statements.h"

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

// sna2ctl ends a ROM's file with "i 16384", past the image; blocks before,
// at and past the image's ends declare only what is loaded.
TEST_F(control_plan_test, BlocksAreCutToTheImage) {
    const control_plan p = plan(
        "c $3f00 Starts before the image\n"
        "b $4080\n"
        "  $40f8,$10 Runs into the gap\n"
        "i $4300\n"
        "N $4400 Outside\n");
    const std::vector<block_fields> expected = {
        {0x4000, 0x80, block_kind::code},
        {0x4080, 0x78, block_kind::bytes},
        {0x40f8, 0x08, block_kind::bytes},
        {0x4200, 0x100, block_kind::bytes},
    };
    EXPECT_EQ(fields_of(p.blocks), expected);
    // The title of the block cut at the start stands above its first loaded line.
    ASSERT_FALSE(p.headings.empty());
    EXPECT_EQ(p.headings[0].address, 0x4000U);
    EXPECT_EQ(p.headings[0].kind, comment_kind::title);
    EXPECT_TRUE(p.warnings.empty()) << p.warnings[0];

    const control_plan outside = plan("c $4000\nc $8000\nb $9000\nB $9000,2\n");
    ASSERT_EQ(outside.warnings.size(), 1U);
    EXPECT_EQ(outside.warnings[0],
              "p.ctl:2: the block c 0x8000 lies outside the image (and 1 more blocks outside the image)");
}

// SkoolKit warns and goes on: a sub-block ends where the next one starts or
// its block ends, at one address the last one written holds.
TEST_F(control_plan_test, OverlapsAndOverrunsAreSettledWithOneWarningEach) {
    const control_plan p = plan(
        "b $4000\n"
        "T $4000,8\n"
        "W $4004,4\n"
        "B $4010,$20\n"
        "c $4020\n"
        "B $4028,2\n"
        "S $4028,2\n"
        "c $4040\n"
        "c $4040\n");
    const std::vector<block_fields> expected = {
        {0x4000, 4, block_kind::text},   {0x4004, 4, block_kind::words},  {0x4008, 8, block_kind::bytes},
        {0x4010, 0x10, block_kind::bytes}, {0x4020, 8, block_kind::code}, {0x4028, 2, block_kind::zeros},
        {0x402a, 0x16, block_kind::code},  {0x4040, 0xc0, block_kind::code}, {0x4200, 0x100, block_kind::code},
    };
    EXPECT_EQ(fields_of(p.blocks), expected);
    const std::vector<std::string> warnings = {
        "p.ctl:9: a second block at 0x4040 (the first is on line 8); the second holds",
        "p.ctl:7: a second sub-block at 0x4028 (the first is on line 6); the second holds "
        "(and 1 more sub-blocks that overlap)",
        "p.ctl:4: the sub-block 0x4010-0x402f runs past the end of its block at 0x401f; it ends there",
    };
    EXPECT_EQ(p.warnings, warnings);
}

TEST_F(control_plan_test, LoopsRepeatSubBlocksAndOnRequestBlocks) {
    const control_plan sub_blocks = plan(
        "b $4000 Two bytes and one word\n"
        "B $4000,2\n"
        "W $4002,2\n"
        "L $4000,4,3\n");
    const std::vector<block_fields> expected = {
        {0x4000, 2, block_kind::bytes}, {0x4002, 2, block_kind::words}, {0x4004, 2, block_kind::bytes},
        {0x4006, 2, block_kind::words}, {0x4008, 2, block_kind::bytes}, {0x400a, 2, block_kind::words},
        {0x400c, 0xf4, block_kind::bytes}, {0x4200, 0x100, block_kind::bytes},
    };
    EXPECT_EQ(fields_of(sub_blocks.blocks), expected);

    const control_plan blocks = plan(
        "b $4000 Pairs\n"
        "D $4000 Two bytes each.\n"
        "L $4000,10,3,1\n");
    std::vector<std::pair<uint32_t, std::string>> headings;
    for (const placed_comment& c : blocks.headings) headings.emplace_back(c.address, c.text);
    const std::vector<std::pair<uint32_t, std::string>> expected_headings = {
        {0x4000, "Pairs"}, {0x4000, "Two bytes each."}, {0x400a, "Pairs"},
        {0x400a, "Two bytes each."}, {0x4014, "Pairs"}, {0x4014, "Two bytes each."},
    };
    EXPECT_EQ(headings, expected_headings);

    // The documentation's example of flags 2: the N at the start stays once.
    const control_plan once = plan(
        "b $4000 Three groups of bytes and words\n"
        "N $4000 The three groups are as follows:\n"
        "B $4000 Byte\n"
        "W $4001 Word\n"
        "L $4000,3,3,2\n");
    size_t paragraphs = 0;
    for (const placed_comment& c : once.headings) paragraphs += c.text == "The three groups are as follows:";
    EXPECT_EQ(paragraphs, 1U);
    EXPECT_EQ(once.line_comments.size(), 6U);
}

TEST_F(control_plan_test, LoopErrorsNameTheLoop) {
    // Twenty paragraphs at one address, each copied 60,000 times.
    std::string many = "b $4000\n";
    for (int i = 0; i < 20; ++i) many += "N $0100 Again\n";
    EXPECT_EQ(error_of(many + "L $0100,1,60000\n"),
              "p.ctl:22: the loop makes more than 1000000 directives in all");

    EXPECT_EQ(error_of("b $4000\nB $4000,$6100\nL $4000,$6000,2\n"),
              "p.ctl:2: the sub-block copied to 0xa000 by the loop on line 3 runs past 0xffff");
}

TEST_F(control_plan_test, SublengthsAndBasesBecomeStatements) {
    // The documentation's examples of sub-block lengths and number bases.
    const control_plan p = plan(
        "b $4000\n"
        "B $4000,12,1,2,3 Interesting data\n"
        "B $4010,8,b1:d2:h1,m1,b1,h2\n"
        "T $4020,,3:n1\n"
        "B $4024,3,1:c2\n"
        "S $4030,8,8:c\n"
        "W $4040,8,4\n"
        "B $4048,b,1:d2,1\n"
        "B $404b,1\n");
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    for (const data_statement& s : p.statements) lines.emplace_back(s.address - 0x4000, s.length);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x00, 1}, {0x01, 2}, {0x03, 3}, {0x06, 3}, {0x09, 3}, {0x10, 4}, {0x14, 1}, {0x15, 1},
        {0x16, 2}, {0x20, 4}, {0x24, 3}, {0x30, 8}, {0x40, 4}, {0x44, 4}, {0x48, 3},
    };
    EXPECT_EQ(lines, expected);
    const data_statement& mixed = p.statements[5];
    ASSERT_EQ(mixed.parts.size(), 3U);
    EXPECT_EQ(mixed.parts[0].base, number_base::binary);
    EXPECT_EQ(mixed.parts[1].base, number_base::decimal);
    EXPECT_EQ(mixed.parts[2].base, number_base::hex);
    EXPECT_EQ(p.statements[6].parts[0].base, number_base::negative);
    EXPECT_TRUE(p.statements[9].parts[0].text);
    EXPECT_FALSE(p.statements[9].parts[1].text);
    EXPECT_FALSE(p.statements[10].parts[0].text);
    EXPECT_TRUE(p.statements[10].parts[1].text);
    EXPECT_EQ(p.statements[11].form, statement_form::fill);
    EXPECT_EQ(p.statements[11].parts[0].base, number_base::character);
    EXPECT_EQ(p.statements[12].form, statement_form::words);
    EXPECT_EQ(p.statements[14].parts[0].base, number_base::binary);
    EXPECT_EQ(p.statements[14].parts[1].base, number_base::decimal);
    // Every block and sub-block start is a line start, and so is the end
    // of a sub-block after which the block's kind goes on.
    for (const uint32_t start : {0x4000U, 0x4024U, 0x404bU, 0x404cU}) {
        EXPECT_TRUE(std::binary_search(p.line_starts.begin(), p.line_starts.end(), start)) << start;
    }
}

TEST_F(control_plan_test, LabelsMarkEntriesOrNoNameAtAll) {
    const control_plan p = plan(
        "c $4000\n"
        "@ $4000 label=START\n"
        "@ $4010 label=*LOOP\n"
        "@ $4020 label=*\n"
        "@ $4030 label=\n"
        "w $4040\n"
        "@ $4040 jump-table\n"
        "w $4050\n");
    ASSERT_EQ(p.labels.size(), 2U);
    EXPECT_EQ(p.labels[1].name, "LOOP");
    EXPECT_EQ(p.entries, (std::vector<uint16_t>{0x4010, 0x4020}));
    EXPECT_EQ(p.unnamed, (std::vector<uint16_t>{0x4030}));
    ASSERT_EQ(p.blocks.size(), 4U);
    EXPECT_TRUE(p.blocks[1].code_targets);
    EXPECT_FALSE(p.blocks[2].code_targets);
}

TEST_F(control_plan_test, CommentsWithoutTheirBlockStandAboveTheirLine) {
    const control_plan p = plan("c $4000\nD $4004 Text\nE $4008 End\n");
    ASSERT_EQ(p.headings.size(), 2U);
    EXPECT_EQ(p.headings[0].address, 0x4004U);
    ASSERT_EQ(p.warnings.size(), 1U);
    EXPECT_EQ(p.warnings[0],
              "p.ctl:2: D 0x4004: no block starts at this address; shown above its line "
              "(and 1 more comments where no block starts)");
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
        {{0x4003, 4, block_kind::words, true}, true},
        {{0x4005, 2, block_kind::words, true}, false},  // not where a table starts
        {{0x4005, 2, block_kind::words}, true},         // words that are no code addresses
        {{0x4003, 3, block_kind::words}, false},
        {{0x4007, 1, block_kind::bytes}, true},
        {{0x4007, 1, block_kind::text}, true},
        {{0x4006, 2, block_kind::bytes}, false},  // a table's byte
        {{0x4008, 1, block_kind::zeros}, true},   // in-line data, written as a data sub-block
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
