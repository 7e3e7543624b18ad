// SPDX-License-Identifier: MIT
// Tracing the flow of control, and the linear sweep, over the module linked
// in directly. Roles are written one character a byte: S an instruction
// start, - a byte inside an instruction, . data.
#include "analysis/code_map.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "image/blank_memory.h"
#include "note_lines.h"
#include "module/module_callbacks.h"
#include "symbols/symbol_table.h"

namespace {

using namespace dir80_host;

std::map<uint32_t, int> decodes_at;

int DIR80_CALL counting_disassemble(uint32_t address, int32_t* length, char* text) {
    ++decodes_at[address & 0xffff];
    return vodis_disassemble(address, length, text);
}

const module_api LINKED_MODULE = {vodis_init,     counting_disassemble, vodis_ref_code,
                                  vodis_ref_data, vodis_options,        vodis_term};

class code_map_test : public ::testing::Test {
protected:
    void SetUp() override {
        options("sym,op,ill,nomtx");
        serve_callbacks(image, symbols, 0);
        int32_t reserved = 0;
        vodis_init(read_memory, find_symbol, &reserved);
        decodes_at.clear();
    }
    void options(const char* text) {
        const char* message = nullptr;
        ASSERT_EQ(vodis_options(text, &message), 1);
    }
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    }
    code_map trace(std::vector<uint16_t> entries, bool data = false) {
        return trace_code(LINKED_MODULE, image, entries, data);
    }
    static std::string roles(const code_map& map, uint32_t first, uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            const byte_role role = map.roles[(first + i) & 0xffff];
            text += role == byte_role::instruction_start    ? 'S'
                    : role == byte_role::instruction_inside ? '-'
                                                            : '.';
        }
        return text;
    }
    static std::string notes(const code_map& map) { return dir80_test::note_lines(map.notes); }
    memory_image image;
    symbol_table symbols;
};

TEST_F(code_map_test, a_path_runs_to_its_return_and_the_bytes_after_it_are_data) {
    load(0x4000, {0x3e, 0x41, 0xc9, 0x48, 0x49});
    const code_map map = trace({0x4000});
    EXPECT_EQ(roles(map, 0x4000, 5), "S-S..");
    EXPECT_EQ(map.lengths[0x4000], 2);
    EXPECT_EQ(notes(map), "");
}

TEST_F(code_map_test, a_path_ends_where_blank_memory_starts_but_goes_through_shorter_runs_of_nops) {
    // ld a,2; out (0xfe),a; then zeros and a ret: 255 zeros are nops on the
    // way, 256 are blank memory and end the path before them.
    for (const uint32_t zeros : {NOP_SLIDE - 1, NOP_SLIDE}) {
        image = memory_image{};
        std::vector<uint8_t> bytes = {0x3e, 0x02, 0xd3, 0xfe};
        bytes.resize(bytes.size() + zeros, 0x00);
        bytes.push_back(0xc9);
        load(0x8000, bytes);
        serve_callbacks(image, symbols, 0);
        const code_map map = trace({0x8000, 0x8010});
        const auto ret = static_cast<uint16_t>(0x8004 + zeros);
        if (zeros < NOP_SLIDE) {
            EXPECT_EQ(roles(map, 0x8000, 6), "S-S-SS") << zeros;
            EXPECT_EQ(map.roles[ret], byte_role::instruction_start) << zeros;
            EXPECT_EQ(notes(map), "") << zeros;
        } else {
            EXPECT_EQ(roles(map, 0x8000, 18), "S-S-............SS") << zeros;
            // The root at 0x8010 starts fewer than 256 zeros: nops up to the ret.
            EXPECT_EQ(map.roles[ret], byte_role::instruction_start) << zeros;
            EXPECT_EQ(notes(map),
                      "8002 not followed: 0x8004 starts 256 or more zero bytes: blank memory, not "
                      "code\n")
                << zeros;
        }
    }
}

TEST_F(code_map_test, branches_and_calls_are_followed_and_the_path_goes_on_after_them) {
    load(0x4000, {
                     0x28, 0x04,        // 4000 jr z,0x4006
                     0xcd, 0x07, 0x40,  // 4002 call 0x4007
                     0xc9,              // 4005 ret
                     0xc9,              // 4006 ret, the jr target
                     0xc9,              // 4007 ret, the call target
                     0xff,              // 4008 reached by nothing
                     0xc0,              // 4009 ret nz
                     0x10, 0xfd,        // 400a djnz 0x4009
                     0xc9,              // 400c ret
                     0x00,              // 400d
                 });
    const code_map map = trace({0x4000, 0x4009});
    EXPECT_EQ(roles(map, 0x4000, 14), "S-S--SSS.SS-S.");
    ASSERT_EQ(map.code_references.size(), 3u);
    EXPECT_EQ(map.code_references[0].target, 0x4006);
    EXPECT_FALSE(map.code_references[0].call);
    EXPECT_EQ(map.code_references[1].target, 0x4007);
    EXPECT_TRUE(map.code_references[1].call);
    EXPECT_EQ(map.code_references[2].from, 0x400a);
}

TEST_F(code_map_test, unconditional_jumps_and_returns_end_a_path) {
    const std::vector<std::vector<uint8_t>> enders = {
        {0xc3, 0x00, 0x40}, {0x18, 0xfe}, {0xc9},       {0xe9},       {0xdd, 0xe9},
        {0xfd, 0xe9},       {0xed, 0x4d}, {0xed, 0x45}, {0xed, 0x5d}, {0xdd, 0xc9},
    };
    for (const auto& ender : enders) {
        memory_image fresh;
        image = fresh;
        std::vector<uint8_t> bytes = ender;
        bytes.push_back(0x00);
        load(0x4000, bytes);
        const code_map map = trace({0x4000});
        EXPECT_EQ(roles(map, 0x4000, static_cast<uint32_t>(bytes.size())),
                  "S" + std::string(ender.size() - 1, '-') + ".")
            << std::hex << int(ender[0]) << " " << int(ender.back());
    }
}

TEST_F(code_map_test, a_prefix_the_processor_drops_stands_alone_and_decoding_goes_on_after_it) {
    load(0x4000, {
                     0xdd, 0xed, 0x70, 0x05,  // 4000 dropped dd; 4001 in f,(c); 4003 dec b
                     0xdd, 0xdd, 0x21, 0x34,  // 4004 dropped dd; 4005 ld ix,0x1234
                     0x12, 0xfd, 0xed, 0x45,  // 4009 dropped fd; 400a retn
                     0x00,                    // 400c
                 });
    const code_map traced = trace({0x4000});
    EXPECT_EQ(roles(traced, 0x4000, 13), "SS-SSS---SS-.");
    EXPECT_EQ(notes(traced), "");
    const code_map swept = sweep_code(LINKED_MODULE, image, {0x4000, 0x400c}, false);
    EXPECT_EQ(roles(swept, 0x4000, 13), "SS-SSS---SS-S");
}

TEST_F(code_map_test, branches_behind_an_unused_prefix_are_followed_as_the_processor_takes_them) {
    load(0x4000, {
                     0xdd, 0xcd, 0x0a, 0x40,  // 4000 call 0x400a
                     0xfd, 0x20, 0x04,        // 4004 jr nz,0x400b
                     0xdd, 0xc3, 0x0c, 0x40,  // 4007 jp 0x400c
                     0xc9,                    // 400a
                     0xc9,                    // 400b
                     0xc9,                    // 400c
                 });
    const code_map map = trace({0x4000});
    EXPECT_EQ(roles(map, 0x4000, 13), "S---S--S---SS");
    ASSERT_EQ(map.code_references.size(), 3u);
    EXPECT_EQ(map.code_references[0].target, 0x400a);
    EXPECT_TRUE(map.code_references[0].call);
    EXPECT_EQ(map.code_references[1].target, 0x400b);
    EXPECT_FALSE(map.code_references[1].call);
    EXPECT_EQ(map.code_references[2].target, 0x400c);
}

TEST_F(code_map_test, restart_parameters_count_when_the_module_decodes_them) {
    load(0x4000, {0xef, 0x05, 0xd7, 0x41, 0xc9});
    EXPECT_EQ(roles(trace({0x4000}), 0x4000, 5), "SSSSS");
    options("mtx");
    EXPECT_EQ(roles(trace({0x4000}), 0x4000, 5), "S-S-S");
}

TEST_F(code_map_test, a_jump_into_an_instruction_is_not_followed_and_is_told) {
    load(0x4000, {0x21, 0x34, 0x12, 0x18, 0xfc});  // ld hl,0x1234; jr 0x4001
    const code_map map = trace({0x4000});
    EXPECT_EQ(roles(map, 0x4000, 5), "S--S-");
    EXPECT_EQ(notes(map), "4003 not followed: 0x4001 lies inside the instruction at 0x4000\n");
}

TEST_F(code_map_test, a_jump_into_its_own_operand_ends_there) {
    load(0x4000, {0x18, 0xff});  // jr 0x4001
    const code_map map = trace({0x4000});
    EXPECT_EQ(roles(map, 0x4000, 2), "S-");
    EXPECT_EQ(notes(map), "4000 not followed: 0x4001 lies inside the instruction at 0x4000\n");
}

TEST_F(code_map_test, an_instruction_that_would_overlap_a_decoded_one_is_left_as_data) {
    load(0x4000, {0x3e, 0xc9});  // from 0x4001 ret; from 0x4000 ld a,0xc9
    const code_map map = trace({0x4001, 0x4000});
    EXPECT_EQ(roles(map, 0x4000, 2), ".S");
    EXPECT_EQ(notes(map),
              "4000 not followed: the instruction at 0x4000 would overlap the one at 0x4001\n");
}

TEST_F(code_map_test, paths_that_leave_the_image_are_told_at_the_instruction_that_leaves) {
    load(0x4000, {0xcd, 0x00, 0x90, 0x00, 0x21, 0x34});  // call 0x9000; nop; ld hl, cut off
    load(0x5000, {0x00});                                // nop, then nothing
    code_map map = trace({0x4000, 0x5000});
    note_references_outside(map, image, symbols);
    EXPECT_EQ(roles(map, 0x4000, 6), "S--S..");
    EXPECT_EQ(notes(map),
              "4000 not followed: 0x9000 lies outside the image\n"
              "4003 not followed: the instruction at 0x4004 runs into unloaded memory\n"
              "5000 not followed: 0x5001 lies outside the image\n");
}

TEST_F(code_map_test, a_named_target_outside_the_image_needs_no_remark) {
    load(0x4000, {0xcd, 0x00, 0x90, 0xcd, 0x10, 0x90, 0xc9});  // call 0x9000; call 0x9010
    symbols.add("print", 0x9000);
    code_map map = trace({0x4000});
    EXPECT_EQ(notes(map), "");
    ASSERT_EQ(map.code_references.size(), 2u);
    note_references_outside(map, image, symbols);
    EXPECT_EQ(notes(map), "4003 not followed: 0x9010 lies outside the image\n");
}

TEST_F(code_map_test, an_entry_inside_an_instruction_is_told_at_that_instruction) {
    load(0x4000, {0x21, 0x34, 0x12, 0xc9});
    const code_map map = trace({0x4000, 0x4002});
    EXPECT_EQ(notes(map), "4000 not followed: 0x4002 lies inside the instruction at 0x4000\n");
}

TEST_F(code_map_test, an_instruction_at_the_top_wraps_to_address_zero) {
    load(0xfffe, {0x21, 0x00});  // ld hl,0x8000 takes its high byte from 0x0000
    load(0x0000, {0x80, 0xc9});
    const code_map map = trace({0xfffe});
    EXPECT_EQ(roles(map, 0xfffe, 4), "S--S");
    EXPECT_EQ(map.start_covering(0x0000), 0xfffe);
}

TEST_F(code_map_test, each_address_is_decoded_once_however_often_it_is_reached) {
    load(0x4000, {
                     0x00,              // 4000 nop
                     0x20, 0xfd,        // 4001 jr nz,0x4000
                     0xcd, 0x00, 0x40,  // 4003 call 0x4000
                     0xc3, 0x00, 0x40,  // 4006 jp 0x4000
                 });
    const code_map map = trace({0x4000, 0x4000, 0x4003});
    EXPECT_EQ(roles(map, 0x4000, 9), "SS-S--S--");
    for (const auto& [address, count] : decodes_at) {
        EXPECT_EQ(count, 1) << std::hex << address;
    }
    EXPECT_EQ(decodes_at.size(), 4u);
}

TEST_F(code_map_test, data_references_are_gathered_only_when_wanted) {
    load(0x4000, {0x21, 0x00, 0x50, 0xdd, 0x21, 0x34, 0x12, 0xc9});
    EXPECT_TRUE(trace({0x4000}).data_references.empty());
    EXPECT_EQ(trace({0x4000}, true).data_references, (std::vector<uint16_t>{0x5000, 0x1234}));
}

TEST_F(code_map_test, the_sweep_decodes_in_turn_and_marks_what_cannot_be_decoded) {
    load(0x1000, {0x00, 0x21, 0x00});
    load(0x2000, {0x3e});
    load(0x2002, {0xc9, 0xc3, 0x00, 0x10});
    const code_map map = sweep_code(LINKED_MODULE, image, {0x1000, 0x2005}, false);
    EXPECT_EQ(roles(map, 0x1000, 3), "S.S");
    EXPECT_EQ(roles(map, 0x2000, 6), "..SS--");
    EXPECT_EQ(notes(map),
              "1001 cannot decode: the instruction runs into unloaded memory\n"
              "2000 cannot decode: the instruction runs into unloaded memory\n");
    ASSERT_EQ(map.code_references.size(), 1u);
    EXPECT_EQ(map.code_references[0].target, 0x1000);
}

TEST_F(code_map_test, the_sweep_leaves_the_bytes_after_a_wrap_as_it_decoded_them) {
    load(0xfffe, {0x21, 0x00});
    load(0x0000, {0x80, 0xc9});
    const code_map map = sweep_code(LINKED_MODULE, image, {0x0000, 0xffff}, false);
    EXPECT_EQ(roles(map, 0x0000, 2), "SS");
    EXPECT_EQ(roles(map, 0xfffe, 2), "S-");
    EXPECT_EQ(map.lengths[0xfffe], 3);
}

}  // namespace

TEST_F(code_map_test, each_instruction_keeps_the_origin_of_the_first_root_to_reach_it) {
    load(0x8000, {0xc9,                // ret
                  0x00,                // nop
                  0xcd, 0x07, 0x80,    // call 0x8007
                  0xc9,                // ret
                  0xff,                // data
                  0xc9,                // ret
                  0x21, 0x0e, 0x80,    // ld hl,0x800e
                  0xe5,                // push hl
                  0xc9,                // ret
                  0xff,                // data
                  0xc9});              // ret
    analysis_request request;
    request.entries = {0x8000, 0x8008};
    request.executed = {0x8005};
    request.emulated = {0x8001, 0x8000};
    const code_map map = trace_code(LINKED_MODULE, image, request);
    EXPECT_EQ(roles(map, 0x8000, 15), "SSS--S.SS--SS.S");
    EXPECT_EQ(map.origins[0x8000], code_origin::traced);
    EXPECT_EQ(map.origins[0x8001], code_origin::emulated);
    EXPECT_EQ(map.origins[0x8002], code_origin::emulated);
    EXPECT_EQ(map.origins[0x8005], code_origin::mapped);
    EXPECT_EQ(map.origins[0x8007], code_origin::emulated);  // the call's target
    EXPECT_EQ(map.origins[0x8008], code_origin::traced);
    EXPECT_EQ(map.origins[0x800e], code_origin::guessed);   // the pushed address
    EXPECT_EQ(count_origins(map), (std::array<size_t, 4>{4, 1, 1, 3}));
    EXPECT_STREQ(name_of(code_origin::guessed), "guessed");
}
