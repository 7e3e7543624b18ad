// SPDX-License-Identifier: MIT
// What one run of instructions shows about tables, jump targets and pushed
// return addresses. Each case is a run, instruction by instruction, over an
// image that holds 0x4000-0x7fff.
#include "analysis/pair_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

struct run_case {
    const char* name;
    std::vector<std::vector<uint8_t>> instructions;
    const char* expected;  // "table 5000 at 400a", one per guess, in order
};

std::string describe(const std::vector<flow_guess>& guesses) {
    std::string text;
    for (const flow_guess& guess : guesses) {
        const char* kind = guess.kind == flow_guess_kind::table          ? "table"
                           : guess.kind == flow_guess_kind::target       ? "target"
                           : guess.kind == flow_guess_kind::continuation ? "continuation"
                           : guess.kind == flow_guess_kind::dispatch     ? "dispatch"
                           : guess.kind == flow_guess_kind::pointer_use  ? "pointer"
                                                                         : "im2";
        char line[48];
        std::snprintf(line, sizeof line, "%s%s %04x at %04x", text.empty() ? "" : "; ", kind,
                      guess.address, guess.at);
        text += line;
    }
    return text;
}

const run_case CASES[] = {
    {"a pair jumped through as loaded is the target",
     {{0x21, 0x00, 0x50}, {0x3e, 0x01}, {0xe9}},
     "target 5000 at 4005"},
    {"an index register jumped through as loaded is the target",
     {{0xdd, 0x21, 0x00, 0x50}, {0xdd, 0xe9}},
     "target 5000 at 4004"},
    {"a pair computed from the load makes a table",
     {{0x21, 0x00, 0x50}, {0x19}, {0xe9}},
     "table 5000 at 4004"},
    {"a word fetched from the table makes a table",
     {{0x21, 0x00, 0x50}, {0x7e}, {0x23}, {0x66}, {0x6f}, {0xe9}},
     "table 5000 at 4007"},
    {"a word fetched through de makes a table",
     {{0x11, 0x00, 0x50}, {0x1a}, {0x6f}, {0x13}, {0x1a}, {0x67}, {0xe9}},
     "table 5000 at 4008"},
    {"ex de,hl carries the load over",
     {{0x11, 0x00, 0x50}, {0xeb}, {0xe9}},
     "target 5000 at 4004"},
    {"a word fetched through ix makes a table",
     {{0xdd, 0x21, 0x00, 0x50}, {0xdd, 0x6e, 0x00}, {0xdd, 0x66, 0x01}, {0xe9}},
     "table 5000 at 400a"},
    {"a pair the run did not set: the run's last load is the table",
     {{0x11, 0x00, 0x50}, {0xcd, 0x00, 0x60}, {0xe9}},
     "table 5000 at 4006"},
    {"a pair loaded from memory is no table of the run's load, but a stored pointer",
     {{0x01, 0x00, 0x50}, {0x2a, 0x00, 0x60}, {0xe9}},
     "pointer 6000 at 4006"},
    {"an address outside the image is no guess",
     {{0x21, 0x00, 0x90}, {0xe9}},
     ""},
    {"a pushed address left for ret is a continuation",
     {{0x21, 0x00, 0x50}, {0xe5}, {0xc9}},
     "continuation 5000 at 4003"},
    {"a pushed address popped again is none",
     {{0x21, 0x00, 0x50}, {0xe5}, {0xcd, 0x00, 0x60}, {0xe1}, {0xc9}},
     ""},
    {"a pushed word fetched from a table makes a table",
     {{0x21, 0x00, 0x50}, {0x19}, {0x5e}, {0x23}, {0x56}, {0xd5}, {0xc9}},
     "table 5000 at 4008"},
    {"ex (sp),hl puts the loaded address on the stack",
     {{0xf5}, {0x21, 0x00, 0x50}, {0xe3}, {0xc9}},
     "continuation 5000 at 4004"},
    {"ex (sp),hl on the caller's stack is a continuation at once",
     {{0x21, 0x00, 0x50}, {0xe3}},
     "continuation 5000 at 4003"},
    {"exx forgets the pairs",
     {{0x21, 0x00, 0x50}, {0xd9}, {0xe9}},
     ""},
    {"a pop the run did not push forgets the load",
     {{0x21, 0x00, 0x50}, {0xe1}, {0xe9}},
     ""},
};

class pair_flow_cases : public ::testing::TestWithParam<run_case> {};

TEST_P(pair_flow_cases, guesses) {
    memory_image image;
    const std::vector<uint8_t> bytes(0x4000, 0);
    image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    pair_flow flow(image);
    flow.reset();
    std::vector<flow_guess> guesses;
    uint16_t address = 0x4000;
    for (const std::vector<uint8_t>& instruction : GetParam().instructions) {
        flow.step(address, instruction.data(), instruction.size(), guesses);
        address = static_cast<uint16_t>(address + instruction.size());
    }
    flow.finish(guesses);
    EXPECT_EQ(describe(guesses), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(runs, pair_flow_cases, ::testing::ValuesIn(CASES));

TEST(pair_flow, a_pushed_address_still_on_the_stack_when_the_run_ends_is_a_continuation) {
    memory_image image;
    const std::vector<uint8_t> bytes(0x100, 0);
    image.load(0x5000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    pair_flow flow(image);
    flow.reset();
    std::vector<flow_guess> guesses;
    const uint8_t load[] = {0x11, 0x10, 0x50};
    const uint8_t push[] = {0xd5};
    flow.step(0x5000, load, sizeof load, guesses);
    flow.step(0x5003, push, sizeof push, guesses);
    EXPECT_TRUE(guesses.empty());
    flow.finish(guesses);
    EXPECT_EQ(describe(guesses), "continuation 5010 at 5003");
    flow.reset();
    guesses.clear();
    flow.finish(guesses);
    EXPECT_TRUE(guesses.empty()) << "reset forgets the stack";
}

}  // namespace
