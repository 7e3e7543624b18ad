// SPDX-License-Identifier: MIT
// Loops carried out: what they copy, and the bound on the work they take.
#include "control/control_loops.h"

#include <gtest/gtest.h>

#include "errors.h"

namespace dir80_host {
namespace {

control_file read(const std::string& text) { return read_control_file(text, "loops.ctl"); }

TEST(control_loops, CopiesKeepWhatIsAlreadyThereAndNameTheirLoop) {
    const control_file file = read(
        "b 30000\n"
        "B 30000,2 Copied\n"
        "B 30004,1 Written\n"
        "N 30000 Every time\n"
        "@ 30000 label=NOT_COPIED\n"
        "L 30000,4,3\n");
    const control_expansion expansion = expand_loops(file);
    std::vector<std::pair<uint16_t, size_t>> subs;
    for (const expanded_item& item : expansion.sub_blocks) subs.emplace_back(item.address, item.copied_by);
    // 30004 is the file's own; the copy meant for it gives way.
    const std::vector<std::pair<uint16_t, size_t>> expected = {{30000, 0}, {30004, 0}, {30008, 6}};
    EXPECT_EQ(subs, expected);
    EXPECT_EQ(expansion.comments.size(), 3U);
    EXPECT_EQ(expansion.blocks.size(), 1U);
}

// Thousands of loops, each over one sub-block of a file of thousands: a
// reader that looked through everything for each loop would take millions
// of steps.
TEST(control_loops, WorkStaysLinearInWhatTheLoopsMake) {
    constexpr int LOOPS = 2000;
    std::string text = "b 0\n";
    for (int i = 0; i < LOOPS; ++i) text += "B " + std::to_string(i * 32) + ",2\n";
    for (int i = 0; i < LOOPS; ++i) text += "L " + std::to_string(i * 32) + ",2,3\n";
    for (int i = 0; i < LOOPS; ++i) text += "L " + std::to_string(i * 32 + 17) + ",1,2\n";
    const control_expansion expansion = expand_loops(read(text));
    const size_t made = expansion.sub_blocks.size();
    EXPECT_EQ(made, 3U * LOOPS);
    EXPECT_LE(expansion.work, 8 * (made + 2 * LOOPS)) << expansion.work;
}

// The caps count what loops make, what they try to make where a copy gives
// way (the same loop again and again makes nothing new but costs each
// time), and the comment text they copy.
TEST(control_loops, TheCapsNameTheLoopThatPassesThem) {
    const std::string long_comment(1000, 'x');
    const struct {
        std::string text;
        size_t limit, text_limit;
        const char* message;
    } cases[] = {
        {"b 0\nB 0,1\nL 0,1,50\nL 0,50,40\n", 1000, MAX_COPIED_TEXT,
         "loops.ctl:4: the loop makes more than 1000 directives in all"},
        {"b 0\nB 0,1\nL 0,1,400\nL 0,1,400\nL 0,1,400\n", 1000, MAX_COPIED_TEXT,
         "loops.ctl:5: the loop makes more than 1000 directives in all"},
        {"b 0\nB 0,1 twelve bytes\nL 0,1,100\n", 1000, 1 << 20, nullptr},
        {"b 0\nB 0,1 " + long_comment + "\nL 0,1,1000\n", 1'000'000, 1 << 20, nullptr},
        {"b 0\nB 0,1 " + long_comment + "\nL 0,1,2000\n", 1'000'000, 1 << 20,
         "loops.ctl:3: the loop copies more than 1 MiB of comment text in all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            expand_loops(read(c.text), c.limit, c.text_limit);
            EXPECT_EQ(c.message, nullptr) << "accepted";
        } catch (const input_error& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace dir80_host
