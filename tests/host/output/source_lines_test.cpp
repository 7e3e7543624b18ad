// SPDX-License-Identifier: MIT
// Source lines with comments: one line while they fit, comment lines below
// when they do not, every line within the limit and no word of the comment
// lost.
#include "output/source_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using dir80_host::append_source_line;
using dir80_host::SOURCE_LINE_LIMIT;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string without_blanks(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

// The comment text of every line, without the blanks, where lines may
// break: every other character must survive the split.
std::string comment_characters(const std::vector<std::string>& lines) {
    std::string characters;
    for (const std::string& line : lines) {
        const size_t semicolon = line.find(';');
        if (semicolon != std::string::npos)
            characters += without_blanks(line.substr(semicolon + 1));
    }
    return characters;
}

TEST(source_line, code_and_short_comment_make_one_line) {
    std::string out;
    append_source_line(out, "        nop", "a remark");
    append_source_line(out, "        halt", "");
    append_source_line(out, "        ld      a,b", "note", "  ; ");
    EXPECT_EQ(out, "        nop ; a remark\n        halt\n        ld      a,b  ; note\n");
}

struct long_comment_case {
    const char* what;
    std::string code;
    std::string comment;
    friend std::ostream& operator<<(std::ostream& out, const long_comment_case& c) {
        return out << c.what;
    }
};

class long_comment : public ::testing::TestWithParam<long_comment_case> {};

TEST_P(long_comment, goes_on_over_comment_lines_within_the_limit) {
    const long_comment_case& c = GetParam();
    std::string out;
    append_source_line(out, c.code, c.comment);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_GT(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0].substr(0, c.code.size()), c.code);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), SOURCE_LINE_LIMIT) << "line " << i;
        EXPECT_NE(lines[i].back(), ' ') << "line " << i;
        if (i > 0) {
            EXPECT_EQ(lines[i].substr(0, 10), "        ; ") << "line " << i;
        }
    }
    EXPECT_EQ(comment_characters(lines), without_blanks(c.comment));
}

std::string restart_stream_text() {
    std::string text = "rst     0x10 ; code";
    for (int i = 0; i < 40; ++i) text += ", \"ABCDEFG\"";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    cases, long_comment,
    ::testing::Values(
        long_comment_case{"restart parameters", "        db      0xd7,0xbf,0x00",
                          restart_stream_text()},
        long_comment_case{"no blank to break at", "        db      0x00", std::string(600, 'x')},
        long_comment_case{"long code leaves no room", "        ld      hl," + std::string(198, 'n'),
                          "a remark that would push the line past the limit"},
        long_comment_case{"comment lines only", "",
                          "left out: " + std::string(198, 'n') +
                              " = 0x4000, not a name that both assemblers take"}),
    [](const ::testing::TestParamInfo<long_comment_case>& param_info) {
        std::string name = param_info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace
