// SPDX-License-Identifier: MIT
// BDOS calls: which calls get the function's name, and which cannot.
#include "analysis/bdos_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

struct instruction {
    std::vector<uint8_t> bytes;
};

// Places the instructions one after another from 0x0100, as a trace would
// have mapped them, and returns the notes the BDOS pass adds.
std::vector<address_note> notes_for(const std::vector<instruction>& code,
                                    const std::vector<uint16_t>& targets = {}) {
    memory_image image;
    code_map map;
    uint16_t address = 0x0100;
    for (const instruction& i : code) {
        image.load(address, i.bytes.data(), i.bytes.size(), "t.com", "t.com");
        map.roles[address] = byte_role::instruction_start;
        map.lengths[address] = static_cast<uint16_t>(i.bytes.size());
        for (size_t k = 1; k < i.bytes.size(); ++k) {
            map.roles[address + k] = byte_role::instruction_inside;
        }
        address = static_cast<uint16_t>(address + i.bytes.size());
    }
    for (const uint16_t target : targets) map.code_references.push_back({0x0100, target, false});
    note_bdos_calls(map, image);
    return map.notes;
}

const instruction LD_C_9{{0x0e, 0x09}};
const instruction LD_DE{{0x11, 0x00, 0x02}};
const instruction CALL_BDOS{{0xcd, 0x05, 0x00}};

TEST(bdos_calls, names_the_function_that_ld_c_chose) {
    const std::vector<address_note> notes = notes_for({LD_C_9, LD_DE, CALL_BDOS});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].address, 0x0105);
    EXPECT_EQ(notes[0].text, "BDOS 9: print string");

    const std::vector<address_note> tail = notes_for({{{0x0e, 0x00}}, {{0xc3, 0x05, 0x00}}});
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].text, "BDOS 0: system reset");
}

TEST(bdos_calls, says_nothing_where_c_may_have_changed_or_come_from_elsewhere) {
    const struct {
        const char* why;
        std::vector<instruction> code;
        std::vector<uint16_t> targets;
    } cases[] = {
        {"no ld c", {LD_DE, CALL_BDOS}, {}},
        {"a call between", {LD_C_9, {{0xcd, 0x00, 0x02}}, CALL_BDOS}, {}},
        {"a restart between", {LD_C_9, {{0xff}}, CALL_BDOS}, {}},
        {"ld c,b between", {LD_C_9, {{0x48}}, CALL_BDOS}, {}},
        {"pop bc between", {LD_C_9, {{0xc1}}, CALL_BDOS}, {}},
        {"inc c between", {LD_C_9, {{0x0c}}, CALL_BDOS}, {}},
        {"ld c,(ix+1) between", {LD_C_9, {{0xdd, 0x4e, 0x01}}, CALL_BDOS}, {}},
        {"ldir between", {LD_C_9, {{0xed, 0xb0}}, CALL_BDOS}, {}},
        {"srl c between", {LD_C_9, {{0xcb, 0x39}}, CALL_BDOS}, {}},
        {"exx between", {LD_C_9, {{0xd9}}, CALL_BDOS}, {}},
        {"a jump lands between", {LD_C_9, LD_DE, CALL_BDOS}, {0x0102}},
        {"a jump lands on the call", {LD_C_9, LD_DE, CALL_BDOS}, {0x0105}},
        {"a call elsewhere", {LD_C_9, {{0xcd, 0x06, 0x00}}}, {}},
    };
    for (const auto& c : cases) EXPECT_TRUE(notes_for(c.code, c.targets).empty()) << c.why;

    // bit 0,c reads c; a jump onto the ld c itself still runs it.
    EXPECT_EQ(notes_for({LD_C_9, {{0xcb, 0x41}}, CALL_BDOS}).size(), 1u);
    EXPECT_EQ(notes_for({LD_C_9, LD_DE, CALL_BDOS}, {0x0100}).size(), 1u);
}

TEST(bdos_calls, keeps_the_notes_in_address_order) {
    memory_image image;
    const uint8_t code[] = {0x0e, 0x02, 0xcd, 0x05, 0x00};
    image.load(0x0100, code, sizeof code, "t.com", "t.com");
    code_map map;
    map.roles[0x0100] = map.roles[0x0102] = byte_role::instruction_start;
    map.lengths[0x0100] = 2;
    map.lengths[0x0102] = 3;
    map.notes = {{0x0100, "first"}, {0x0102, "earlier note"}, {0x0200, "last"}};
    note_bdos_calls(map, image);
    ASSERT_EQ(map.notes.size(), 4u);
    EXPECT_EQ(map.notes[1].text, "earlier note");
    EXPECT_EQ(map.notes[2].text, "BDOS 2: console output");
    EXPECT_EQ(map.notes[3].text, "last");
}

TEST(bdos_calls, has_a_name_for_each_cp_m_2_2_function) {
    EXPECT_EQ(bdos_function_text(1), "BDOS 1: console input");
    EXPECT_EQ(bdos_function_text(26), "BDOS 26: set DMA address");
    EXPECT_EQ(bdos_function_text(40), "BDOS 40: write random with zero fill");
    for (int unused : {38, 39, 41, 255}) {
        EXPECT_EQ(bdos_function_text(static_cast<uint8_t>(unused)),
                  "BDOS " + std::to_string(unused));
    }
    for (int f = 0; f <= 37; ++f) {
        EXPECT_NE(bdos_function_text(static_cast<uint8_t>(f)).find(": "), std::string::npos);
    }
}

}  // namespace
