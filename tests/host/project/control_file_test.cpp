// SPDX-License-Identifier: MIT
#include "project/control_file.h"

#include <gtest/gtest.h>

#include "errors.h"
#include "symbols/symbol_table.h"

namespace dir80_host {
namespace {

using namespace std::string_literals;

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
        "w 26112 Words  \n");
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
    };
    ASSERT_EQ(file.blocks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.blocks[i].address, cases[i].address);
        EXPECT_EQ(file.blocks[i].kind, cases[i].kind);
        EXPECT_EQ(file.blocks[i].title, cases[i].title);
        EXPECT_EQ(file.blocks[i].line, cases[i].line);
    }
}

TEST(ControlFile, SubBlocksTakeTypeLengthRangeAndComment) {
    const control_file file = read(
        "w 32768 Mostly words\n"
        "B 32800,3 Three bytes\n"
        "T 32809,8\n"
        "C 32821-32830 Ten bytes of code\n"
        "S 32831,$11,17\n"
        "W 32848,h4\n"
        "  32852 The rest, of the block's type\n"
        "B 32860,,2*3 .\n"
        "B 32870 ....\n");
    struct expected {
        uint16_t address;
        std::optional<uint32_t> length;
        std::optional<block_kind> kind;
        const char* comment;
    };
    const expected cases[] = {
        {32800, 3, block_kind::bytes, "Three bytes"},
        {32809, 8, block_kind::text, ""},
        {32821, 10, block_kind::code, "Ten bytes of code"},
        {32831, 17, block_kind::zeros, ""},
        {32848, 4, block_kind::words, ""},
        {32852, std::nullopt, std::nullopt, "The rest, of the block's type"},
        {32860, std::nullopt, block_kind::bytes, ""},
        {32870, std::nullopt, block_kind::bytes, "..."},
    };
    ASSERT_EQ(file.sub_blocks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.sub_blocks[i].address, cases[i].address);
        EXPECT_EQ(file.sub_blocks[i].length, cases[i].length);
        EXPECT_EQ(file.sub_blocks[i].kind, cases[i].kind);
        EXPECT_EQ(file.sub_blocks[i].comment, cases[i].comment);
    }
    // The statement-length lists and the number base are not used.
    EXPECT_EQ(file.ignored_statement_lengths, 3U);
}

TEST(ControlFile, CommentDirectivesAttachToTheirBlocks) {
    const control_file file = read(
        "D 24576 First paragraph.\n"
        "c 24576 Routine\n"
        "D 24576 Second paragraph.\n"
        "R 24576 HL Display file address\n"
        "N 24580 Now the loop.\n"
        "M 24584,6 Two instructions\n"
        "M 24590 To the end\n"
        "E 24576 Done.\n"
        "# a comment\n"
        "% another\n"
        "; and another\n"
        "\n"
        "   \n");
    ASSERT_EQ(file.blocks.size(), 1U);
    const control_block& block = file.blocks[0];
    EXPECT_EQ(block.description,
              (std::vector<std::string>{"First paragraph.", "Second paragraph."}));
    EXPECT_EQ(block.registers, (std::vector<std::string>{"HL Display file address"}));
    EXPECT_EQ(block.end_comments, (std::vector<std::string>{"Done."}));
    ASSERT_EQ(file.mid_block_comments.size(), 1U);
    EXPECT_EQ(file.mid_block_comments[0].address, 24580);
    EXPECT_EQ(file.mid_block_comments[0].text, "Now the loop.");
    ASSERT_EQ(file.multi_line_comments.size(), 2U);
    EXPECT_EQ(file.multi_line_comments[0].length, 6U);
    EXPECT_EQ(file.multi_line_comments[1].length, std::nullopt);
    EXPECT_EQ(file.multi_line_comments[1].text, "To the end");
}

TEST(ControlFile, AtDirectivesGiveLabelsAndSettingsAndCountTheRest) {
    const control_file file = read(
        "c $8000\n"
        "@ $8000 label=START\n"
        "@ 32771 label=LOOP\n"
        "@ $8000 ignoreua\n"
        "@ $8003 refs=32768\n"
        "> $8000 ; Copyright\n"
        "> $8000,1 ; footer\n"
        "@ $0008 inline=until=0xff\n"
        "@ $8010 entry\n"
        "@ 0 no-guess\n");
    ASSERT_EQ(file.labels.size(), 2U);
    EXPECT_EQ(file.labels[0].name, "START");
    EXPECT_EQ(file.labels[0].address, 0x8000);
    EXPECT_EQ(file.labels[1].name, "LOOP");
    EXPECT_EQ(file.labels[1].address, 0x8003);
    EXPECT_EQ(file.ignored_directives, 2U);
    EXPECT_EQ(file.ignored_non_entry_lines, 2U);
    // In the file's order, which is the order of the trace roots.
    ASSERT_EQ(file.settings.size(), 3U);
    EXPECT_EQ(file.settings[0].name, "inline");
    EXPECT_EQ(file.settings[0].address, 8);
    EXPECT_EQ(file.settings[0].value, "until=0xff");
    EXPECT_EQ(file.settings[1].name, "entry");
    EXPECT_EQ(file.settings[1].line, 9U);
    EXPECT_EQ(file.settings[2].name, "no-guess");
}

TEST(ControlFile, LoopsRepeatSubBlocksAndOnRequestBlocks) {
    const control_file sub_blocks = read(
        "b 30000 Two bytes and one word\n"
        "B 30000,2\n"
        "W 30002,2\n"
        "L 30000,4,3\n");
    ASSERT_EQ(sub_blocks.blocks.size(), 1U);
    std::vector<uint16_t> starts;
    for (const control_sub_block& sub : sub_blocks.sub_blocks) starts.push_back(sub.address);
    EXPECT_EQ(starts, (std::vector<uint16_t>{30000, 30002, 30004, 30006, 30008, 30010}));

    const control_file blocks = read(
        "b 40000 Pairs\n"
        "D 40000 Two bytes each.\n"
        "L 40000,10,3,1\n");
    ASSERT_EQ(blocks.blocks.size(), 3U);
    EXPECT_EQ(blocks.blocks[2].address, 40020);
    EXPECT_EQ(blocks.blocks[2].description, (std::vector<std::string>{"Two bytes each."}));
}

TEST(ControlFile, ByteOrderMarkAndWindowsLineEndsAreAccepted) {
    const control_file file = read("\xef\xbb\xbf" "c $4000 Start\r\nb $4010\r\n");
    ASSERT_EQ(file.blocks.size(), 2U);
    EXPECT_EQ(file.blocks[0].title, "Start");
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
        {"c 0\nB 10,x2\n", "game.ctl:2: bad length 'x2'"},
        {"c 0\nB 10,0\n", "game.ctl:2: length '0' is out of range"},
        {"c 0\nB 20-10\n", "game.ctl:2: range '20-10' ends before it starts"},
        {"c 0\nB 65530,10\n", "game.ctl:2: the sub-block at 0xfffa runs past 0xffff"},
        {"c 100\nB 100,8\nT 104,2\n",
         "game.ctl:2: the sub-block 0x0064-0x006b overlaps the one at 0x0068 (line 3)"},
        {"c 100\nB 104,2\nB 104,1\n", "game.ctl:3: two sub-blocks at 0x0068 (lines 2 and 3)"},
        {"c 100\nb 110\nB 108,4\n",
         "game.ctl:3: the sub-block 0x006c-0x006f runs past the end of its block at 0x006d"},
        {"B 100,2\nc 200\n", "game.ctl:1: the sub-block at 0x0064 lies in no block"},
        {"c 100\nb 100\n", "game.ctl:2: a second block at 0x0064 (the first is on line 1)"},
        {"c 100\nD 101 Text\n", "game.ctl:2: D 0x0065: no block starts at this address"},
        {"c 100\n@ 100 label=\n", "game.ctl:2: label= needs a name"},
        {"c 100\n@ 100 label=A B\n", "game.ctl:2: label 'A B' contains a blank"},
        {"c 100\n@ 100 label=A\n@ 102 label=A\n",
         "game.ctl:3: label A is already given to 0x0064 on line 2"},
        {"@ 100\n", "game.ctl:1: no directive after the address"},
        {"@ 100 entry=1\n", "game.ctl:1: @ entry takes no value"},
        {"@ 100 inline\n", "game.ctl:1: @ inline needs =VALUE"},
        {"L 100,4\n", "game.ctl:1: expected L start,length,count[,blocks]"},
        {"L 100,0,2\n", "game.ctl:1: bad loop length '0'"},
        {"L 65000,1000,2\n", "game.ctl:1: the loop runs past 0xffff"},
        {"L 100,4,2,2\n", "game.ctl:1: the blocks field of L is 0 or 1"},
        {"M 100,2,3 x\n", "game.ctl:1: an M directive takes an address and a length only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = error_of(c.text);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

// The loop files that once took seconds to minutes: each copy walked every
// directive collected so far. The reader's count of its own steps must stay
// within a small multiple of what the file and its loops make.
struct loop_file {
    const char* name;
    std::string text;
    size_t expanded;    // directives once the loops have run
    const char* error;  // or nullptr
};

std::string repeated(const std::string& line, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

size_t work_bound(const std::string& text, size_t expanded) {
    return 4 * text.size() + 8 * expanded + 10 * 0x10000;
}

TEST(ControlFile, LoopsCostWhatTheyMakeNotWhatTheyPassOver) {
    const std::string one_loop = "c 0\nB 0,1\nL 0,1,65536\n";
    const char* copies_clash =
        "game.ctl:4: two sub-blocks at 0x0001 (line 2 copied by the L on line 3, and line 2 "
        "copied by the L on line 4)";
    const loop_file cases[] = {
        {"one loop of 65536 (22 bytes)", one_loop, 1 + 65536, nullptr},
        {"six loops (82 bytes)", "c 0\nB 0,1\n" + repeated("L 0,1,65536\n", 6), 2 + 6 * 65535,
         copies_clash},
        {"twelve loops (154 bytes)", "c 0\nB 0,1\n" + repeated("L 0,1,65536\n", 12), 2 + 12 * 65535,
         copies_clash},
        {"a table copied: 256 sub-blocks 256 times",
         [] {
             std::string text = "b 0\n";
             for (int i = 0; i < 256; ++i) text += "B " + std::to_string(i) + ",1 item\n";
             return text + "L 0,256,256\n";
         }(),
         1 + 65536, nullptr},
        {"100,000 loops that copy nothing",
         "c 0\nB 0,1\n" + repeated("L 0,32768,1\nL 1,32767,2\n", 50000), 2, nullptr},
        {"100,000 loops of a block over empty ranges",
         "c 0\nB 0,1\n" + repeated("L 1,100,600,1\n", 100000), 2, nullptr},
        {"100,000 sub-blocks at one address", "c 0\n" + repeated("B 0,1\n", 100000), 100001,
         "game.ctl:3: two sub-blocks at 0x0000 (lines 2 and 3)"},
    };
    for (const loop_file& c : cases) {
        SCOPED_TRACE(c.name);
        size_t work = 0;
        std::string error = "(no error)";
        try {
            const control_file file = read_control_file(c.text, "game.ctl", work);
            EXPECT_EQ(file.blocks.size() + file.sub_blocks.size(), c.expanded);
        } catch (const input_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error ? c.error : "(no error)");
        EXPECT_GT(work, c.text.size());
        EXPECT_LE(work, work_bound(c.text, c.expanded));
    }
}

TEST(ControlFile, LoopsThatExpandTooFarAreRefusedAtTheirLine) {
    // Sixteen loops of 65535 copies each pass a million directives at the
    // sixteenth, on line 18; a comment of 1000 characters copied 65535 times
    // passes 16 MiB of text.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"c 0\nB 0,1\n" + repeated("L 0,1,65536\n", 20),
         "game.ctl:18: the loop makes too many directives (more than 1000000 with the file's "
         "own)"},
        {"c 0\nB 0,1 " + std::string(1000, 'x') + "\nL 0,1,65536\n",
         "game.ctl:3: the loop copies too much comment text (more than 16 MiB in all)"},
    };
    for (const auto& c : cases) {
        size_t work = 0;
        std::string error = "(no error)";
        try {
            read_control_file(c.text, "game.ctl", work);
        } catch (const input_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_LE(work, work_bound(c.text, MAX_EXPANDED_DIRECTIVES));
    }
}

TEST(ControlFile, ErrorsAboutCopiesNameTheLineAndTheLoop) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"c 0\nB 0,1\nL 0,1,3\nL 0,1,3\n",
         "game.ctl:4: two sub-blocks at 0x0001 (line 2 copied by the L on line 3, and line 2 "
         "copied by the L on line 4)"},
        {"c 0\nB 0,1\nL 0,1,3\nB 2,1\n",
         "game.ctl:4: two sub-blocks at 0x0002 (line 2 copied by the L on line 3, and line 4)"},
        {"c 0\nb 3\nB 0,2\nL 0,2,3\n",
         "game.ctl:4: the sub-block 0x0002-0x0003 runs past the end of its block at 0x0002; "
         "copied from line 3 by the L on line 4"},
        {"c 0\nB 0,2\nB 3,1\nL 0,2,2\n",
         "game.ctl:4: the sub-block 0x0002-0x0003 overlaps the one at 0x0003 (line 3); copied "
         "from line 2 by the L on line 4"},
        {"c 0\nc 4\nL 0,4,2,1\n",
         "game.ctl:3: two blocks at 0x0004 (line 2, and line 1 copied by the L on line 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text), c.error);
    }
}

TEST(ControlFile, ControlCharactersAreSpelledOutInTextAndRefusedInNames) {
    const control_file file = read(
        "c 0 Title\x1b]0;owned\x07\n"
        "D 0 A\x0c"
        "B\n"
        "B 0,1 clear\x1b[2J\n"
        "N 1 v\x0bt\n"
        "M 2,1 nul\x00 and C1 \xc2\x9b and del\x7f\n"s);
    EXPECT_EQ(file.blocks[0].title, "Title\\x1b]0;owned\\x07");
    EXPECT_EQ(file.blocks[0].description[0], "A\\x0cB");
    EXPECT_EQ(file.sub_blocks[0].comment, "clear\\x1b[2J");
    EXPECT_EQ(file.mid_block_comments[0].text, "v\\x0bt");
    EXPECT_EQ(file.multi_line_comments[0].text, "nul\\x00 and C1 \\xc2\\x9b and del\\x7f");

    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"@ 0 label=A\x1b"
         "B\n",
         "game.ctl:1: label 'A\\x1bB' contains a control character"},
        {"@ 0 label=A\rB\n", "game.ctl:1: label 'A\\x0dB' contains a control character"},
        {"@ 0 label=A\x0b\n", "game.ctl:1: label 'A\\x0b' contains a control character"},
        {"@ 0 label=\x7f\n", "game.ctl:1: label '\\x7f' contains a control character"},
        {"@ 0 label=\xc2\x9b\n", "game.ctl:1: label '\\xc2\\x9b' contains a control character"},
        {"@ 0 label=N\0UL\n"s, "game.ctl:1: label 'N\\x00UL' contains a control character"},
        {"@ 0 execution-map=run\x1b.map\n",
         "game.ctl:1: @ execution-map: the value 'run\\x1b.map' contains a control character"},
        {"\x1b 0\n", "game.ctl:1: unknown directive '\\x1b' (known:"},
        {"c 0\nB 0,\x1b[2J\n", "game.ctl:2: bad length '\\x1b[2J'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string error = error_of(c.text);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

TEST(ControlFile, LongLabelIsRefused) {
    const std::string name(symbol_table::MAX_NAME_LENGTH + 1, 'a');
    EXPECT_NE(error_of("@ 0 label=" + name + "\n").find("game.ctl:1: label is longer than"),
              std::string::npos);
}

}  // namespace
}  // namespace dir80_host
