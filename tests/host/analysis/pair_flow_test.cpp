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
    {"ex de,hl carries the load over", {{0x11, 0x00, 0x50}, {0xeb}, {0xe9}}, "target 5000 at 4004"},
    {"a word fetched through ix makes a table",
     {{0xdd, 0x21, 0x00, 0x50}, {0xdd, 0x6e, 0x00}, {0xdd, 0x66, 0x01}, {0xe9}},
     "table 5000 at 400a"},
    {"a pair the run did not set: the run's last load is the table",
     {{0x11, 0x00, 0x50}, {0xcd, 0x00, 0x60}, {0xe9}},
     "table 5000 at 4006"},
    {"a pair loaded from memory is no table of the run's load, but a stored pointer",
     {{0x01, 0x00, 0x50}, {0x2a, 0x00, 0x60}, {0xe9}},
     "pointer 6000 at 4006"},
    {"an address outside the image is no guess", {{0x21, 0x00, 0x90}, {0xe9}}, ""},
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
    {"exx forgets the pairs", {{0x21, 0x00, 0x50}, {0xd9}, {0xe9}}, ""},
    {"a pop the run did not push forgets the load", {{0x21, 0x00, 0x50}, {0xe1}, {0xe9}}, ""},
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

namespace {

// Each guess with the shape of its table or the pair a dispatch came in.
std::string shapes(const std::vector<dir80_host::flow_guess>& guesses) {
    using namespace dir80_host;
    static const char* const SHAPES[] = {"pointer",     "words",         "offsets",
                                         "keyed words", "keyed offsets", "target"};
    static const char* const PAIRS[] = {"bc", "de", "hl", "ix", "iy", "inline"};
    std::string text;
    for (const flow_guess& guess : guesses) {
        char line[64];
        if (guess.kind == flow_guess_kind::dispatch) {
            std::snprintf(line, sizeof line, "dispatch %04x through %s as %s", guess.address,
                          PAIRS[static_cast<int>(guess.pair)],
                          SHAPES[static_cast<int>(guess.shape)]);
        } else if (guess.kind == flow_guess_kind::im2_table) {
            std::snprintf(line, sizeof line, "im2 %04x", guess.address);
        } else {
            std::snprintf(line, sizeof line, "%04x as %s", guess.address,
                          SHAPES[static_cast<int>(guess.shape)]);
        }
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

struct shape_case {
    const char* name;
    std::vector<std::vector<uint8_t>> instructions;  // a run from 0x4000
    const char* expected;
};

TEST(pair_flow, each_table_has_the_shape_the_jump_read_it_in) {
    using namespace dir80_host;
    const shape_case cases[] = {
        {"a pointer into the table: a table of jumps",
         {{0x21, 0x00, 0x50}, {0x19}, {0x19}, {0x19}, {0xe9}},
         "5000 as pointer"},
        {"a word fetched through the pointer",
         {{0x21, 0x00, 0x50}, {0x19}, {0x5e}, {0x23}, {0x56}, {0xeb}, {0xe9}},
         "5000 as words"},
        {"a byte fetched and added back: offsets",
         {{0x21, 0x00, 0x50}, {0x19}, {0x5e}, {0x16, 0x00}, {0x19}, {0xe9}},
         "5000 as offsets"},
        {"offsets after a routine searched the table: keyed",
         {{0x21, 0x00, 0x50}, {0xcd, 0x00, 0x60}, {0x4e}, {0x06, 0x00}, {0x09}, {0xe9}},
         "5000 as keyed offsets"},
        {"offsets pushed and returned to",
         {{0x21, 0x00, 0x50}, {0x19}, {0x5e}, {0x16, 0x00}, {0x19}, {0xe5}, {0xc9}},
         "5000 as offsets"},
        {"the incoming hl jumped through: the routine dispatches to it",
         {{0xe9}},
         "dispatch 4000 through hl as target"},
        {"a word fetched through the incoming hl",
         {{0x19}, {0x7e}, {0x23}, {0x66}, {0x6f}, {0xe9}},
         "dispatch 4000 through hl as words"},
        {"the incoming iy", {{0xfd, 0xe9}}, "dispatch 4000 through iy as target"},
        {"a call first: hl may be the called routine's", {{0xcd, 0x00, 0x60}, {0xe9}}, ""},
        {"ld a,N; ld i,a; im 2", {{0x3e, 0x61}, {0xed, 0x47}, {0xed, 0x5e}}, "im2 6100"},
        {"a changed before ld i,a", {{0x3e, 0x61}, {0x3c}, {0xed, 0x47}, {0xed, 0x5e}}, ""},
    };
    memory_image image;
    const std::vector<uint8_t> bytes(0x4000, 0);
    image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    for (const shape_case& c : cases) {
        pair_flow flow(image);
        flow.reset(0x4000);
        std::vector<flow_guess> guesses;
        uint16_t address = 0x4000;
        for (const std::vector<uint8_t>& instruction : c.instructions) {
            flow.step(address, instruction.data(), instruction.size(), guesses);
            address = static_cast<uint16_t>(address + instruction.size());
        }
        flow.finish(guesses);
        EXPECT_EQ(shapes(guesses), c.expected) << c.name;
    }
}

TEST(pair_flow, the_record_holds_what_calls_hand_over_and_what_the_run_stores) {
    using namespace dir80_host;
    memory_image image;
    const std::vector<uint8_t> bytes(0x4000, 0);
    image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    flow_record record;
    pair_flow flow(image, &record);
    flow.reset(0x4000);
    std::vector<flow_guess> guesses;
    const std::vector<std::vector<uint8_t>> run = {
        {0x21, 0x00, 0x50},        // 4000 ld hl,0x5000
        {0xcd, 0x00, 0x60},        // 4003 call 0x6000: hands hl over
        {0x22, 0x00, 0x80},        // 4006 ld (0x8000),hl
        {0x3e, 0xc3},              // 4009 ld a,0xc3
        {0x32, 0x10, 0x80},        // 400b ld (0x8010),a: a jp written
        {0xfd, 0x21, 0x20, 0x80},  // 400e ld iy,0x8020
        {0xfd, 0x36, 0x00, 0x34},  // 4012 ld (iy+0),0x34
        {0xfd, 0x36, 0x01, 0x52},  // 4016 ld (iy+1),0x52: the word 0x5234
    };
    uint16_t address = 0x4000;
    for (const std::vector<uint8_t>& instruction : run) {
        flow.step(address, instruction.data(), instruction.size(), guesses);
        address = static_cast<uint16_t>(address + instruction.size());
    }
    ASSERT_EQ(record.calls.size(), 1u);
    EXPECT_EQ(record.calls[0].at, 0x4003);
    EXPECT_EQ(record.calls[0].target, 0x6000);
    const held_value& hl = record.calls[0].pairs[static_cast<size_t>(dispatch_table::hl)];
    EXPECT_TRUE(hl.known && hl.exact);
    EXPECT_EQ(hl.origin, 0x5000);
    ASSERT_EQ(record.stores.size(), 3u);
    EXPECT_EQ(record.stores[0].variable, 0x8000);
    EXPECT_EQ(record.stores[0].value, 0x5000);
    EXPECT_TRUE(record.stores[1].jump_opcode);
    EXPECT_EQ(record.stores[1].variable, 0x8010);
    EXPECT_EQ(record.stores[2].variable, 0x8020);
    EXPECT_EQ(record.stores[2].value, 0x5234);
}

}  // namespace
