// SPDX-License-Identifier: MIT
// An input recording played back: the fixture's program reaches, with the
// recorded key press, the handler that no run without it reaches; a
// recording whose frames ask for other port reads than the run makes goes
// out of step, and says after which frame.
#include "emulation/rzx_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture_files.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

// Where the first frame's fetch count lies in play.rzx: after the header
// (10 bytes), the creator block (29), the snapshot block (49196) and the
// input block's own fields (5 + 13).
constexpr size_t FIRST_FRAME = 10 + 29 + 49196 + 5 + 13;

playback_result play(const std::string& content) {
    input_request request;
    request.file = "play.rzx";
    input_recording recording(content, request);
    const memory_image listed = recording.start().image;
    return play_recording(listed, recording, playback_setup{});
}

bool ran(const playback_result& played, uint16_t address) {
    return std::binary_search(played.executed.begin(), played.executed.end(), address);
}

TEST(rzx_playback, the_recorded_key_reaches_the_handler) {
    const playback_result played = play(fixture("play.rzx"));
    EXPECT_FALSE(played.out_of_step);
    EXPECT_EQ(played.frames, 4u);
    for (const uint16_t address : std::vector<uint16_t>{0x8000, 0x800f, 0x8100, 0x8102, 0x8104}) {
        EXPECT_TRUE(ran(played, address)) << address;
    }
    EXPECT_EQ(played.end_pc, 0x8104);
}

TEST(rzx_playback, frames_that_do_not_match_the_run_go_out_of_step) {
    std::string content = fixture("play.rzx");
    // 601 fetches in the first frame: 120 rounds of the poll, 20 reads more
    // than it recorded.
    ASSERT_EQ(static_cast<uint8_t>(content[FIRST_FRAME]), 501 & 0xff);
    content[FIRST_FRAME] = static_cast<char>(601 & 0xff);
    content[FIRST_FRAME + 1] = static_cast<char>(601 >> 8);
    const playback_result played = play(content);
    EXPECT_TRUE(played.out_of_step);
    EXPECT_EQ(played.frames, 0u);
    EXPECT_FALSE(ran(played, 0x8100));
}

}  // namespace
