// SPDX-License-Identifier: MIT
// db lines: how bytes are split into lines and shown.
#include "output/data_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

std::vector<uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// All lines for bytes, one a row.
std::string lines_of(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const data_line line = next_data_line(bytes.data() + at, bytes.size() - at);
        out += line.text + "\n";
        at += line.length;
    }
    return out;
}

TEST(data_lines, bytes_go_eight_a_line_in_hexadecimal) {
    EXPECT_EQ(lines_of({0x00}), "db      0x00\n");
    EXPECT_EQ(lines_of({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xff}),
              "db      0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08\n"
              "db      0x09,0xff\n");
}

TEST(data_lines, runs_of_four_printable_characters_become_text) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* lines;
    } cases[] = {
        {text_bytes("Hello, Z80!"), "db      \"Hello, Z80!\"\n"},
        {text_bytes("abc"), "db      0x61,0x62,0x63\n"},
        {{0x00, 'T', 'e', 'x', 't', 0x0d}, "db      0x00,\"Text\",0x0d\n"},
        {text_bytes(" ~'; "), "db      \" ~'; \"\n"},
        {{0x1f, 'a', 'b', 'c', 'd', 0x7f}, "db      0x1f,\"abcd\",0x7f\n"},
        // Quote and backslash mean different things to the two assemblers.
        {text_bytes("ab\"cd"), "db      0x61,0x62,0x22,0x63,0x64\n"},
        {text_bytes("abcd\\efgh"), "db      \"abcd\",0x5c,\"efgh\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines);
}

TEST(data_lines, a_line_holds_at_most_eight_items_and_32_bytes) {
    EXPECT_EQ(
        lines_of(text_bytes(std::string(40, 'x'))),
        "db      \"" + std::string(32, 'x') + "\"\n" + "db      \"" + std::string(8, 'x') + "\"\n");
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> piece = {'w', 'o', 'r', 'd', 0x00};
        mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(lines_of(mixed),
              "db      \"word\",0x00,\"word\",0x00,\"word\",0x00,\"word\",0x00\n"
              "db      \"word\",0x00\n");
}

TEST(data_lines, the_count_limits_the_line) {
    const std::vector<uint8_t> bytes = text_bytes("abcdefgh");
    const data_line line = next_data_line(bytes.data(), 3);
    EXPECT_EQ(line.text, "db      0x61,0x62,0x63");
    EXPECT_EQ(line.length, 3u);
}

TEST(data_lines, declared_text_quotes_every_printable_run_but_quotes_and_backslashes) {
    const std::vector<uint8_t> bytes = {'H', 'i', 0x0d, 'A', '"', 'B', '\\', 0x00};
    EXPECT_EQ(next_data_line(bytes.data(), bytes.size(), true).text,
              "db      \"Hi\",0x0d,\"A\",0x22,\"B\",0x5c,0x00");
    EXPECT_EQ(next_data_line(bytes.data(), bytes.size()).text,
              "db      0x48,0x69,0x0d,0x41,0x22,0x42,0x5c,0x00");
}

TEST(data_lines, a_fill_is_one_ds_line_with_its_value_unless_zero) {
    EXPECT_EQ(fill_line_text(16, 0x00), "ds      16");
    EXPECT_EQ(fill_line_text(3, 0xff), "ds      3,0xff");
}

}  // namespace
