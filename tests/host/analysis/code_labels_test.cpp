// SPDX-License-Identifier: MIT
// Generated labels: where they go, what they are called, and how they stand
// beside the user's symbols.
#include "analysis/code_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

class code_labels : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> bytes(0x100, 0x00);
        image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
        // Instructions at 0x4000 (3 bytes), 0x4003, 0x4004, 0x4010 and 0x4020.
        start(0x4000, 3);
        start(0x4003, 1);
        start(0x4004, 1);
        start(0x4010, 1);
        start(0x4020, 1);
    }
    void start(uint16_t address, uint16_t length) {
        map.roles[address] = byte_role::instruction_start;
        map.lengths[address] = length;
        for (uint16_t i = 1; i < length; ++i) {
            map.roles[uint16_t(address + i)] = byte_role::instruction_inside;
        }
    }
    std::string labels(bool data = false) const {
        std::string text;
        const symbol_table made = make_labels(map, image, user, data);
        for (const symbol& s : made.symbols()) {
            text += s.name + " ";
        }
        return text;
    }
    memory_image image;
    code_map map;
    symbol_table user;
};

TEST_F(code_labels, call_and_jump_targets_get_labels_named_for_kind_and_address) {
    map.code_references = {
        {0x4000, 0x4010, false},
        {0x4003, 0x4020, true},
        {0x4004, 0x4004, false},
    };
    EXPECT_EQ(labels(), "jump_4004 jump_4010 call_4020 ");
}

TEST_F(code_labels, code_that_only_running_found_is_labelled_where_nothing_flows_into_it) {
    // 4000: 3-byte instruction, 4003 and 4004 after it; 4005: ret; 4006 after
    // the ret; 4010 after data.
    image = memory_image{};
    std::vector<uint8_t> bytes(0x100, 0x00);
    bytes[5] = 0xc9;
    image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
    start(0x4005, 1);
    start(0x4006, 1);
    for (const int at : {0x4003, 0x4004, 0x4005, 0x4006}) {
        map.origins[static_cast<size_t>(at)] = code_origin::emulated;
    }
    map.origins[0x4010] = code_origin::mapped;
    map.origins[0x4020] = code_origin::guessed;
    EXPECT_EQ(labels(), "jump_4006 jump_4010 ");
}

TEST_F(code_labels, a_target_both_called_and_jumped_to_is_a_call_target) {
    map.code_references = {
        {0x4000, 0x4010, false}, {0x4003, 0x4010, true}, {0x4004, 0x4010, false}};
    EXPECT_EQ(labels(), "call_4010 ");
}

TEST_F(code_labels, targets_that_no_line_starts_at_get_none) {
    map.code_references = {
        {0x4000, 0x4001, false},  // inside the instruction at 0x4000
        {0x4000, 0x4030, false},  // loaded, but data
        {0x4000, 0x9000, true},   // outside the image
    };
    EXPECT_EQ(labels(), "");
}

TEST_F(code_labels, a_user_symbol_at_the_target_stands_instead) {
    user.add("loop", 0x4010);
    user.add("table", 0x4000);  // within reach of 0x4020, but not at it
    map.code_references = {{0x4000, 0x4010, false}, {0x4000, 0x4020, false}};
    EXPECT_EQ(labels(), "jump_4020 ");
}

TEST_F(code_labels, a_name_the_user_holds_elsewhere_gets_a_suffix) {
    user.add("jump_4010", 0x1234);
    user.add("jump_4010_2", 0x1235);
    user.add("call_4020", 0x1236);
    map.code_references = {{0x4000, 0x4010, false}, {0x4000, 0x4020, true}};
    EXPECT_EQ(labels(), "jump_4010_3 call_4020_2 ");
}

TEST_F(code_labels, data_references_are_labelled_on_request_outside_instructions) {
    map.data_references = {0x4030, 0x4001, 0x4003, 0x9000};
    map.code_references = {{0x4000, 0x4003, false}};
    EXPECT_EQ(labels(false), "jump_4003 ");
    EXPECT_EQ(labels(true), "jump_4003 data_4030 ");
}

TEST(labels_by_address, merges_user_symbols_and_labels_the_users_first_at_one_address) {
    symbol_table user;
    user.add("late", 0x5000);
    user.add("here", 0x4000);
    symbol_table generated;
    generated.add("jump_4000", 0x4000);
    generated.add("call_3000", 0x3000);
    std::string order;
    for (const symbol& s : labels_by_address(user, generated)) order += s.name + " ";
    EXPECT_EQ(order, "call_3000 here jump_4000 late ");
}

}  // namespace
