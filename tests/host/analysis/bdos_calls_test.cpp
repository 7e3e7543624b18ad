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

struct jump {
    uint16_t from;
    uint16_t target;
};

// Places the instructions one after another from 0x0100, as a trace would
// have mapped them, and returns the notes the BDOS pass adds. targets are
// jumped to from code elsewhere, which may leave anything in c; jumps go
// from one of the instructions placed to another.
std::vector<address_note> notes_for(const std::vector<instruction>& code,
                                    const std::vector<uint16_t>& targets = {},
                                    const std::vector<jump>& jumps = {}, int cpm_version = 2) {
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
    for (const uint16_t target : targets) map.code_references.push_back({0x0300, target, false});
    for (const jump& j : jumps) map.code_references.push_back({j.from, j.target, false});
    note_bdos_calls(map, image, cpm_version);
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

TEST(bdos_calls, tells_c_from_other_loads_and_notes_conditional_calls_and_jumps) {
    const struct {
        const char* why;
        std::vector<instruction> code;
        const char* note;
    } cases[] = {
        {"ld bc,N", {{{0x01, 0x0b, 0x00}}, CALL_BDOS}, "BDOS 11: get console status"},
        {"ld a,N then ld c,a", {{{0x3e, 0x0c}}, {{0x4f}}, CALL_BDOS}, "BDOS 12: return version number"},
        {"ld e,N then ld c,e", {{{0x1e, 0x19}}, {{0x4b}}, CALL_BDOS}, "BDOS 25: return current disk"},
        {"xor a then ld c,a", {{{0xaf}}, {{0x4f}}, CALL_BDOS}, "BDOS 0: system reset"},
        {"a's own changes do not matter to c", {LD_C_9, {{0x3c}}, {{0xdd, 0x21, 0x00, 0x80}}, CALL_BDOS},
         "BDOS 9: print string"},
        {"call nz,5", {{{0x0e, 0x02}}, {{0xc4, 0x05, 0x00}}}, "BDOS 2: console output"},
        {"call c,5", {{{0x0e, 0x02}}, {{0xdc, 0x05, 0x00}}}, "BDOS 2: console output"},
        {"jp z,5", {{{0x0e, 0x01}}, {{0xca, 0x05, 0x00}}}, "BDOS 1: console input"},
        {"jp m,5", {{{0x0e, 0x01}}, {{0xfa, 0x05, 0x00}}}, "BDOS 1: console input"},
    };
    for (const auto& c : cases) {
        const std::vector<address_note> notes = notes_for(c.code);
        ASSERT_EQ(notes.size(), 1u) << c.why;
        EXPECT_EQ(notes[0].text, c.note) << c.why;
    }
    // ld a,N; ld c,a with a changed between the two: c is unknown.
    EXPECT_TRUE(notes_for({{{0x3e, 0x0c}}, {{0x3c}}, {{0x4f}}, CALL_BDOS}).empty());
}

// A jump into the run matters only where it may bring another value of c.
TEST(bdos_calls, follows_jumps_into_the_run_that_bring_the_same_c) {
    // 0100 ld c,2 / 0102 ld e,'A' / 0104 jr z,0108 / 0106 ld e,'B' / 0108 call 5
    const std::vector<instruction> branch = {
        {{0x0e, 0x02}}, {{0x1e, 0x41}}, {{0x28, 0x02}}, {{0x1e, 0x42}}, CALL_BDOS};
    const std::vector<address_note> both = notes_for(branch, {}, {{0x0104, 0x0108}});
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].text, "BDOS 2: console output");

    // The same jump, but from before the ld c: c differs on the two ways.
    // 0100 jr z,0106 / 0102 ld c,2 / 0104 ld e,'A' / 0106 call 5
    EXPECT_TRUE(notes_for({{{0x28, 0x04}}, {{0x0e, 0x02}}, {{0x1e, 0x41}}, CALL_BDOS}, {},
                          {{0x0100, 0x0106}})
                    .empty());

    // A loop that leaves c alone: 0100 ld c,9 / 0102 inc hl / 0103 djnz 0102 / 0105 call 5
    const std::vector<address_note> loop = notes_for(
        {LD_C_9, {{0x23}}, {{0x10, 0xfd}}, CALL_BDOS}, {}, {{0x0103, 0x0102}});
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].text, "BDOS 9: print string");

    // A loop whose body calls the BDOS, which leaves c changed:
    // 0100 ld c,2 / 0102 call 5 / 0105 jr 0102: the first way gives 2, the loop not.
    EXPECT_TRUE(notes_for({{{0x0e, 0x02}}, CALL_BDOS, {{0x18, 0xfb}}}, {}, {{0x0105, 0x0102}})
                    .empty());

    // A routine called from two places with the same c: 0100 ld c,9 / 0102
    // call 010b / 0105 ld c,9 / 0107 call 010b / 010a ret / 010b jp 5.
    const instruction CALL_010B{{0xcd, 0x0b, 0x01}};
    const std::vector<address_note> routine =
        notes_for({LD_C_9, CALL_010B, LD_C_9, CALL_010B, {{0xc9}}, {{0xc3, 0x05, 0x00}}}, {},
                  {{0x0102, 0x010b}, {0x0107, 0x010b}});
    ASSERT_EQ(routine.size(), 1u);
    EXPECT_EQ(routine[0].address, 0x010b);
    EXPECT_EQ(routine[0].text, "BDOS 9: print string");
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

TEST(bdos_calls, names_cp_m_3_functions_when_asked) {
    const struct {
        int function;
        const char* two;
        const char* three;
    } cases[] = {
        {9, "BDOS 9: print string", "BDOS 9: print string"},
        {3, "BDOS 3: reader input", "BDOS 3: auxiliary input"},
        {7, "BDOS 7: get I/O byte", "BDOS 7: auxiliary input status"},
        {38, "BDOS 38", "BDOS 38: access drive"},
        {45, "BDOS 45", "BDOS 45: set BDOS error mode"},
        {105, "BDOS 105", "BDOS 105: get date and time"},
        {152, "BDOS 152", "BDOS 152: parse filename"},
        {51, "BDOS 51", "BDOS 51"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bdos_function_text(static_cast<uint8_t>(c.function)), c.two);
        EXPECT_EQ(bdos_function_text(static_cast<uint8_t>(c.function), 3), c.three);
    }
    const std::vector<address_note> notes = notes_for({{{0x0e, 0x2d}}, CALL_BDOS}, {}, {}, 3);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "BDOS 45: set BDOS error mode");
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
