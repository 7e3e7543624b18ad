// SPDX-License-Identifier: MIT
// The control-file reader. Fixtures are written by hand in the forms of
// SkoolKit's control-file documentation, most of them its own examples.
#include "control/control_file.h"

#include <gtest/gtest.h>

#include "control/control_text.h"
#include "errors.h"
#include "symbols/symbol_table.h"

namespace dir80_host {
namespace {

control_file read(const std::string& text) { return read_control_file(text, "game.ctl"); }

std::string error_of(const std::string& text) {
    try {
        read(text);
    } catch (const input_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ControlFile, BlockDirectivesTakeEveryTypeAndBothNumberForms) {
    const control_file file = read(
        "c 24576 Do stuff\n"
        "b $6100 Important data\n"
        "g $6200\n"
        "i 25300\r\n"
        "s $6300 Zeros\n"
        "t 0x6400 Messages\n"
        "u $65ff\n"
        "w 26112 Words  \n"
        "b %1000000000000000\n");
    struct expected {
        uint16_t address;
        block_kind kind;
        const char* title;
        size_t line;
    };
    const expected cases[] = {
        {0x6000, block_kind::code, "Do stuff", 1}, {0x6100, block_kind::bytes, "Important data", 2},
        {0x6200, block_kind::game_status, "", 3},  {25300, block_kind::ignore, "", 4},
        {0x6300, block_kind::zeros, "Zeros", 5},   {0x6400, block_kind::text, "Messages", 6},
        {0x65ff, block_kind::unused, "", 7},       {26112, block_kind::words, "Words", 8},
        {0x8000, block_kind::bytes, "", 9},
    };
    ASSERT_EQ(file.blocks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.blocks[i].address, cases[i].address);
        EXPECT_EQ(file.blocks[i].kind, cases[i].kind);
        EXPECT_EQ(file.blocks[i].text.first, cases[i].title);
        EXPECT_EQ(file.blocks[i].place.line, cases[i].line);
    }
    // Each line is kept as written, for writing back.
    EXPECT_EQ(file.blocks[3].raw, "i 25300");
}

TEST(ControlFile, SubBlocksTakeTypeLengthRangeSublengthsAndComment) {
    const control_file file = read(
        "w 32768 Mostly words\n"
        "B 32800,3 Three bytes\n"
        "T 32809,8\n"
        "C 32821-32830 Ten bytes of code\n"
        "S 32831,$11,17\n"
        "W 32848,h4\n"
        "  32852 The rest, of the block's type\n"
        "B 32860,,2*3 .\n"
        "B 32870 ....\n"
        "B 40000,8,b1:d2:h1,m1,b1,h2\n"
        "T 40010,,3:n1\n");
    struct expected {
        uint16_t address;
        std::optional<uint32_t> length;
        std::optional<block_kind> kind;
        const char* comment;
        size_t groups;
    };
    const expected cases[] = {
        {32800, 3, block_kind::bytes, "Three bytes", 0},
        {32809, 8, block_kind::text, "", 0},
        {32821, 10, block_kind::code, "Ten bytes of code", 0},
        {32831, 17, block_kind::zeros, "", 1},
        {32848, 4, block_kind::words, "", 0},
        {32852, std::nullopt, std::nullopt, "The rest, of the block's type", 0},
        {32860, std::nullopt, block_kind::bytes, "", 1},
        {32870, std::nullopt, block_kind::bytes, "...", 0},
        {40000, 8, block_kind::bytes, "", 4},
        {40010, std::nullopt, block_kind::text, "", 1},
    };
    ASSERT_EQ(file.sub_blocks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const control_sub_block& sub = file.sub_blocks[i];
        EXPECT_EQ(sub.address, cases[i].address);
        EXPECT_EQ(sub.lengths.length, cases[i].length);
        EXPECT_EQ(sub.kind, cases[i].kind);
        EXPECT_EQ(instruction_comment_of(sub.comment), cases[i].comment);
        EXPECT_EQ(sub.lengths.groups.size(), cases[i].groups);
    }
    EXPECT_EQ(file.sub_blocks[4].lengths.letters, "h");
    EXPECT_EQ(file.sub_blocks[6].lengths.groups[0].repeat, 3U);
    const length_group& first = file.sub_blocks[8].lengths.groups[0];
    ASSERT_EQ(first.parts.size(), 3U);
    EXPECT_EQ(first.parts[1].letters, "d");
    EXPECT_EQ(first.parts[1].count, 2U);
}

TEST(ControlFile, CommentDirectivesKeepTheFilesOrder) {
    const control_file file = read(
        "D 24576 First paragraph.\n"
        "c 24576 Routine\n"
        "D 24576 Second paragraph.\n"
        "R 24576 HL Display file address\n"
        "N 24580 Now the loop.\n"
        "M 24584,6 Two instructions\n"
        "M 24590 To the end\n"
        "M 32768,,1 This instruction at #PC takes #TSTATES(#PC) T-states\n"
        "E 24576 Done.\n"
        "# a comment\n"
        "% another\n"
        "; and another\n"
        "\n"
        "   \n");
    ASSERT_EQ(file.comments.size(), 8U);
    std::string letters;
    for (const control_comment& comment : file.comments) letters += comment.letter;
    EXPECT_EQ(letters, "DDRNMMME");
    EXPECT_EQ(file.comments[4].length, 6U);
    EXPECT_EQ(file.comments[5].length, std::nullopt);
    EXPECT_EQ(file.comments[5].text.first, "To the end");
    EXPECT_TRUE(file.comments[6].each_instruction);
    EXPECT_EQ(file.comments[6].length, std::nullopt);
    // The file's own comments and blank lines are kept too.
    EXPECT_EQ(file.notes.size(), 5U);
}

TEST(ControlFile, DotAndColonLinesGoOnWithTheDirectiveBefore) {
    // The documentation's examples of the dot and colon directives.
    const control_file file = read(
        "c 30000\n"
        ". This is the title of the entry.\n"
        ".\n"
        ". This is the description.\n"
        ".\n"
        ".   A Input\n"
        ". O:B Output\n"
        ".\n"
        ". This is the start comment.\n"
        "N 30010\n"
        ". Paragraph 1.\n"
        ". .\n"
        ". Paragraph 2.\n"
        "@ 49156 bfix=ADD A,3        ; three}\n"
        "C 49155,3\n"
        ". Having adjusted the sprite's y-coordinate, we now\n"
        ": increase its x-coordinate by\n"
        ". two (which is a bug)\n");
    const entry_header header = header_of(file.blocks[0].text);
    EXPECT_EQ(header.title, (std::vector<std::string>{"This is the title of the entry."}));
    EXPECT_EQ(header.description, (std::vector<std::string>{"This is the description."}));
    EXPECT_EQ(header.registers, (std::vector<std::string>{"  A Input", "O:B Output"}));
    EXPECT_EQ(header.start, (std::vector<std::string>{"This is the start comment."}));
    EXPECT_EQ(paragraphs_of(file.comments[0].text), (std::vector<std::string>{"Paragraph 1.", "Paragraph 2."}));
    const control_text& comment = file.sub_blocks[0].comment;
    ASSERT_EQ(comment.more.size(), 3U);
    EXPECT_EQ(comment.more[1].mark, ':');
    EXPECT_EQ(instruction_comment_of(comment),
              "Having adjusted the sprite's y-coordinate, we now\nincrease its x-coordinate by\ntwo (which is a bug)");
    ASSERT_EQ(file.kept.size(), 1U);
    EXPECT_EQ(file.kept[0].value, "ADD A,3        ; three}");
}

TEST(ControlFile, AStrayDotLineIsKeptWithAWarning) {
    const control_file file = read("c 100\n\n. Nothing to go on with\n");
    EXPECT_TRUE(file.blocks[0].text.more.empty());
    ASSERT_EQ(file.warnings.size(), 1U);
    EXPECT_EQ(file.warnings[0].substr(0, 11), "game.ctl:3:");
    EXPECT_EQ(file.notes.size(), 2U);
}

TEST(ControlFile, AtDirectivesGiveLabelsAndSettingsAndKeepTheRest) {
    const control_file file = read(
        "c $8000\n"
        "@ $8000 label=START\n"
        "@ 32771 label=LOOP\n"
        "@ $8006 label=*ENTRY\n"
        "@ $8009 label=*\n"
        "@ $800c label=\n"
        "@ $8000 ignoreua\n"
        "@ $8003 refs=32768\n"
        "> $8000 ; Copyright\n"
        "> $8000,1 ; footer\n"
        "@ $0008 inline=until=0xff\n"
        "@ $8010 entry\n"
        "@ 0 no-guess\n"
        "@ $8020 rem=dir80 jump-table\n"
        "@ $8030 rem=just a remark\n");
    ASSERT_EQ(file.labels.size(), 5U);
    EXPECT_EQ(file.labels[0].name, "START");
    EXPECT_EQ(file.labels[1].address, 0x8003);
    EXPECT_EQ(file.labels[2].name, "ENTRY");
    EXPECT_TRUE(file.labels[2].entry_point);
    EXPECT_EQ(file.labels[3].name, "");
    EXPECT_TRUE(file.labels[3].entry_point);
    EXPECT_EQ(file.labels[4].name, "");
    EXPECT_FALSE(file.labels[4].entry_point);
    ASSERT_EQ(file.kept.size(), 5U);
    EXPECT_EQ(file.kept[0].name, "ignoreua");
    EXPECT_EQ(file.kept[2].letter, '>');
    EXPECT_EQ(file.kept[4].name, "rem");
    // In the file's order, which is the order of the trace roots.
    ASSERT_EQ(file.settings.size(), 4U);
    EXPECT_EQ(file.settings[0].name, "inline");
    EXPECT_EQ(file.settings[0].address, 8);
    EXPECT_EQ(file.settings[0].value, "until=0xff");
    EXPECT_EQ(file.settings[1].name, "entry");
    EXPECT_EQ(file.settings[1].place.line, 12U);
    EXPECT_EQ(file.settings[2].name, "no-guess");
    EXPECT_EQ(file.settings[3].name, "jump-table");
    EXPECT_EQ(file.settings[3].address, 0x8020);
}

TEST(ControlFile, LoopsAreKeptAsWritten) {
    const control_file file = read("b 30000\nB 30000,2\nW 30002\nL 30000,4,10\nL 40000,10,3,1\nL 50000,3,3,2\n");
    ASSERT_EQ(file.loops.size(), 3U);
    EXPECT_EQ(file.loops[0].count, 10U);
    EXPECT_EQ(file.loops[1].flags, 1);
    EXPECT_EQ(file.loops[2].flags, 2);
}

TEST(ControlFile, ByteOrderMarkAndWindowsLineEndsAreAccepted) {
    const control_file file = read("\xef\xbb\xbf" "c $4000 Start\r\nb $4010\r\n");
    ASSERT_EQ(file.blocks.size(), 2U);
    EXPECT_EQ(file.blocks[0].text.first, "Start");
    EXPECT_EQ(file.blocks[1].address, 0x4010);
}

TEST(ControlFile, EmptyFileIsEmpty) {
    const control_file file = read("");
    EXPECT_TRUE(file.blocks.empty());
    EXPECT_TRUE(file.sub_blocks.empty());
}

TEST(ControlFile, EachBadLineNamesFileLineAndFault) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"c 32768\nx 32769\n", "game.ctl:2: unknown directive 'x'"},
        {"cc 32768\n", "game.ctl:1: unknown directive 'cc'"},
        {"c\n", "game.ctl:1: no address"},
        {"c 3276x\n", "game.ctl:1: bad address '3276x'"},
        {"c $10000\n", "game.ctl:1: address '$10000' lies outside 64 KiB"},
        {"b 65536\n", "game.ctl:1: address '65536' lies outside 64 KiB"},
        {"c 0\nB 10,x2\n", "game.ctl:2: bad length in '10,x2'"},
        {"c 0\nB 10,0\n", "game.ctl:2: length out of range in '10,0'"},
        {"c 0\nB 10,4,1*0\n", "game.ctl:2: bad repeat count in '10,4,1*0'"},
        {"c 0\nB 10,4,,2\n", "game.ctl:2: empty sublength in '10,4,,2'"},
        {"c 0\nB 20-10\n", "game.ctl:2: range '20-10' ends before it starts"},
        {"c 0\nB 65530,10\n", "game.ctl:2: the sub-block at 0xfffa runs past 0xffff"},
        {"c 100\n@ 100 label=A B\n", "game.ctl:2: label 'A B' contains a blank"},
        {"c 100\n@ 100 label=A\x01" "B\n", "game.ctl:2: label 'A\\x01B' holds a control character"},
        {"c 100\n@ 100 label=A\n@ 102 label=A\n",
         "game.ctl:3: label A is already given to 0x0064 on line 2"},
        {"@ 100\n", "game.ctl:1: no directive after the address"},
        {"@ 100 entry=1\n", "game.ctl:1: @ entry takes no value"},
        {"@ 100 inline\n", "game.ctl:1: @ inline needs =VALUE"},
        {"@ 100 rem=dir80 no-such\n", "game.ctl:1: unknown dir80 setting 'no-such'"},
        {"L 100,4\n", "game.ctl:1: expected L start,length,count[,flags]"},
        {"L 100,0,2\n", "game.ctl:1: bad loop length '0'"},
        {"L 65000,1000,2\n", "game.ctl:1: the loop runs past 0xffff"},
        {"L 100,4,2,3\n", "game.ctl:1: the flags field of L is 0, 1 or 2"},
        {"M 100,2,3 x\n", "game.ctl:1: the repeat field of M is 0 or 1"},
        {"M 100,2,1,1 x\n", "game.ctl:1: an M directive takes an address, a length and a repeat flag"},
        {"> 100,2 x\n", "game.ctl:1: expected > address[,1] text"},
        {"c 123:$8000\n", "game.ctl:1: bad bank in '123:$8000': expected one or two hexadecimal digits"},
        {"c 03:\n", "game.ctl:1: no address after the bank"},
        {"c 0\nB 03:$8000-04:$8010\n", "game.ctl:2: range '03:$8000-04:$8010' ends in another bank"},
        {"@ $c000 bank=8\n", "game.ctl:1: @ bank takes a RAM bank, 0-7"},
        // Control characters are spelled out in what a message quotes.
        {"c 12\x1b[2J\n", "game.ctl:1: bad address '12\\x1b[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = error_of(c.text);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

// dir80's own form names the bank before the address; SkoolKit's @bank
// names the RAM bank at 0xc000 for the lines after it.
TEST(ControlFile, AddressesCarryTheirBank) {
    const control_file file = read(
        "c 03:$8000 Bank 3\n"
        "B 03:$8010-03:$801f\n"
        "@ 1f:40960 label=far\n"
        "N 03:$8001 A comment\n"
        "@ $c000 bank=4\n"
        "c $c100 Bank 4's\n");
    ASSERT_EQ(file.blocks.size(), 2u);
    EXPECT_EQ(file.blocks[0].bank, 3);
    EXPECT_EQ(file.blocks[0].address, 0x8000);
    EXPECT_EQ(file.sub_blocks[0].bank, 3);
    EXPECT_EQ(*file.sub_blocks[0].lengths.length, 16u);
    EXPECT_EQ(file.labels[0].bank, 0x1f);
    EXPECT_EQ(file.labels[0].address, 0xa000);
    EXPECT_EQ(file.comments[0].bank, 3);
    EXPECT_EQ(file.blocks[1].bank, NO_BANK);
    EXPECT_EQ(file.blocks[1].paged_bank, 4);
    EXPECT_EQ(file.blocks[0].paged_bank, NO_BANK);
    // The same name for one bank's address twice is one label.
    EXPECT_EQ(error_of("@ 03:$8000 label=a\n@ 04:$8000 label=a\n"),
              "game.ctl:2: label a is already given to 03:8000 on line 1");
}

TEST(ControlFile, LongLabelIsRefused) {
    const std::string name(symbol_table::MAX_NAME_LENGTH + 1, 'a');
    EXPECT_NE(error_of("@ 0 label=" + name + "\n").find("game.ctl:1: label is longer than"),
              std::string::npos);
}

}  // namespace
}  // namespace dir80_host
