// SPDX-License-Identifier: MIT
// Tracing from an analysis request: in-line data after calls and restarts,
// declared blocks, executed addresses and the guesses, over the module
// linked in directly. Roles are one character a byte: S an instruction
// start, - inside one, . data, i in-line data, w a table's word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/code_map.h"
#include "analysis/inline_rules.h"
#include "module/module_callbacks.h"
#include "note_lines.h"
#include "symbols/symbol_table.h"

namespace {

using namespace dir80_host;

const module_api LINKED_MODULE = {vodis_init,     vodis_disassemble, vodis_ref_code,
                                  vodis_ref_data, vodis_options,     vodis_term};

class traced_request : public ::testing::Test {
protected:
    void SetUp() override {
        options("sym,op,ill,nomtx");
        serve_callbacks(image, symbols, 0);
        int32_t reserved = 0;
        vodis_init(read_memory, find_symbol, &reserved);
    }
    void TearDown() override { options("nomtx"); }
    static void options(const char* text) {
        const char* message = nullptr;
        ASSERT_EQ(vodis_options(text, &message), 1);
    }
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    }
    code_map trace() { return trace_code(LINKED_MODULE, image, request); }
    void rule(const char* text) {
        request.inline_rules.push_back(parse_inline_rule("--inline", text));
    }
    static std::string roles(const code_map& map, uint32_t first, uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i) {
            switch (map.roles[(first + i) & 0xffff]) {
                case byte_role::instruction_start:
                    text += 'S';
                    break;
                case byte_role::instruction_inside:
                    text += '-';
                    break;
                case byte_role::inline_data:
                    text += 'i';
                    break;
                case byte_role::word:
                    text += 'w';
                    break;
                default:
                    text += '.';
            }
        }
        return text;
    }
    static std::string notes(const std::vector<address_note>& list) {
        return dir80_test::note_lines(list);
    }
    memory_image image;
    symbol_table symbols;
    analysis_request request;
};

TEST_F(traced_request, each_rule_takes_its_data_after_the_call_and_the_path_goes_on) {
    const struct {
        const char* rule;
        std::vector<uint8_t> program;  // at 0x4000; the routine is a ret at 0x5000
        const char* roles;
    } cases[] = {
        {"0x5000:2", {0xcd, 0x00, 0x50, 0xaa, 0xbb, 0xc9}, "S--iiS"},
        {"0x5000:until=0x0d", {0xcd, 0x00, 0x50, 0x41, 0x0d, 0xc9}, "S--iiS"},
        {"0x5000:nul", {0xcd, 0x00, 0x50, 0x41, 0x42, 0x00, 0xc9}, "S--iiiS"},
        {"0x5000:bit7", {0xcd, 0x00, 0x50, 0x41, 0xc2, 0xc9}, "S--iiS"},
        {"0x5000:word", {0xcd, 0x00, 0x50, 0x34, 0x12, 0xc9}, "S--iiS"},
        {"0x5000:nul", {0xc4, 0x00, 0x50, 0x00, 0xc9}, "S--iS"},
        {"0x5000:nul", {0xdd, 0xcd, 0x00, 0x50, 0x00, 0xc9}, "S---iS"},
        {"0x0008:1", {0xcf, 0x77, 0xc9}, "SiS"},
        {"0x0038:1", {0xcd, 0x00, 0x50, 0xc9}, "S--S"},
    };
    for (const auto& c : cases) {
        image = memory_image();
        load(0x4000, c.program);
        load(0x5000, {0xc9});
        load(0x0008, {0xc9});
        request = analysis_request();
        request.entries = {0x4000};
        rule(c.rule);
        const code_map map = trace();
        EXPECT_EQ(roles(map, 0x4000, static_cast<uint32_t>(c.program.size())), c.roles) << c.rule;
    }
}

TEST_F(traced_request, data_that_runs_off_the_image_ends_the_path_with_a_note) {
    load(0x4000, {0xcd, 0x00, 0x50, 0x41, 0x42});
    load(0x5000, {0xc9});
    request.entries = {0x4000};
    rule("0x5000:nul");
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 5), "S--ii");
    EXPECT_EQ(notes(map.notes),
              "4000 in-line data (rule 0x5000:nul) runs off the image at 0x4005; the path ends\n"
              "4003 in-line data (rule 0x5000:nul)\n");
}

TEST_F(traced_request, data_over_code_already_traced_is_not_taken) {
    load(0x4000, {0xcd, 0x00, 0x50, 0x00, 0xc9});
    load(0x5000, {0xc9});
    request.entries = {0x4003, 0x4000};
    rule("0x5000:2");
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 5), "S--SS");
    EXPECT_EQ(notes(map.notes),
              "4000 not followed: the in-line data (rule 0x5000:2) at 0x4003 would overlap the "
              "instruction at 0x4003\n");
}

TEST_F(traced_request, a_later_rule_for_the_same_routine_replaces_an_earlier_one) {
    load(0x4000, {0xcd, 0x00, 0x50, 0x01, 0x02, 0xc9});
    load(0x5000, {0xc9});
    request.entries = {0x4000};
    rule("0x5000:1");
    rule("0x5000:2");
    EXPECT_EQ(roles(trace(), 0x4000, 6), "S--iiS");
}

TEST_F(traced_request, a_rule_replaces_the_modules_measure_of_a_restart_with_parameters) {
    options("mtx");
    load(0x4000, {0xef, 0x05, 0x06, 0xc9, 0xef, 0x07, 0xc9});
    load(0x0028, {0xc9});
    request.entries = {0x4000};
    rule("0x28:2");
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 4), "SiiS");
    EXPECT_EQ(map.lengths[0x4000], 1);
}

TEST_F(traced_request, declared_code_addresses_are_followed_and_declared_data_stops_paths) {
    // 0x4000: dw 0x4010, 0x9000 (outside), 0x4012; 0x4010: nop, jr 0x4015
    // into declared bytes at 0x4015.
    load(0x4000, {0x10, 0x40, 0x00, 0x90, 0x12, 0x40});
    load(0x4010, {0x00, 0x00, 0x18, 0x01, 0x00, 0xc9});
    request.blocks = {{0x4000, 6, block_kind::words, true}, {0x4015, 1, block_kind::bytes}};
    request.guess = false;
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 6), "wwwwww");
    EXPECT_EQ(roles(map, 0x4010, 6), "SSS-..");
    EXPECT_EQ(map.tables, (std::vector<uint16_t>{0x4000}));
    EXPECT_EQ(notes(map.notes), "4012 not followed: 0x4015 lies in a declared data block\n");
    EXPECT_EQ(notes(map.guesses), "");
}

TEST_F(traced_request, executed_addresses_are_roots_and_unloaded_ones_are_passed_over) {
    load(0x4000, {0xc9, 0x3e, 0x01, 0xc9});
    request.executed = {0x4001, 0x9000};
    EXPECT_EQ(roles(trace(), 0x4000, 4), ".S-S");
}

TEST_F(traced_request, a_table_ends_at_the_first_word_that_cannot_be_code) {
    const struct {
        const char* name;
        std::vector<uint8_t> table;  // at 0x4010
        const char* roles;           // 0x4010 on, as many bytes as the table
    } cases[] = {
        {"a word outside the image", {0x20, 0x40, 0x00, 0x90, 0x21, 0x40}, "ww...."},
        {"a word inside a traced instruction", {0x20, 0x40, 0x01, 0x40, 0x21, 0x40}, "ww...."},
        {"a word at a variable the code reads", {0x20, 0x40, 0x30, 0x40, 0x21, 0x40}, "ww...."},
        {"a word at the table itself", {0x20, 0x40, 0x12, 0x40, 0x21, 0x40}, "ww...."},
        {"the table runs into a place its words point to", {0x20, 0x40, 0x14, 0x40, 0x21, 0x40},
         "wwwwS-"},
    };
    for (const auto& c : cases) {
        image = memory_image();
        // 0x4000: ld hl,0x4010; ld a,(0x4030); ld a,(hl); inc hl; ld h,(hl);
        // ld l,a; jp (hl)
        load(0x4000, {0x21, 0x10, 0x40, 0x3a, 0x30, 0x40, 0x7e, 0x23, 0x66, 0x6f, 0xe9});
        load(0x4010, c.table);
        if (c.table.size() < 0x10) {
            load(0x4010 + static_cast<uint32_t>(c.table.size()),
                 std::vector<uint8_t>(0x10 - c.table.size(), 0x00));
        }
        load(0x4020, {0xc9, 0xc9});
        load(0x4030, {0x00});
        request = analysis_request();
        request.entries = {0x4000};
        const code_map map = trace();
        EXPECT_EQ(roles(map, 0x4010, static_cast<uint32_t>(c.table.size())), c.roles) << c.name;
        EXPECT_EQ(map.roles[0x4020], byte_role::instruction_start) << c.name;
        request.guess = false;
        EXPECT_EQ(roles(trace(), 0x4010, 2), "..") << c.name << ", not guessing";
    }
}

TEST_F(traced_request, guessed_code_says_why_on_its_first_instruction) {
    // ld hl,0x4008; push hl; ret; then code at 0x4008 that only the ret reaches.
    load(0x4000, {0x21, 0x08, 0x40, 0xe5, 0xc9, 0x00, 0x00, 0x00, 0x3e, 0x01, 0xc9});
    request.entries = {0x4000};
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4008, 3), "S-S");
    EXPECT_EQ(notes(map.guesses), "4008 guess: return address pushed at 0x4003\n");
    request.guess = false;
    EXPECT_EQ(roles(trace(), 0x4008, 3), "...");
}

}  // namespace

TEST_F(traced_request, a_declared_code_block_is_code_to_its_end_and_its_starts_hold) {
    // 0x4000: ld a,1; ret; then ld b,2; ret that no path reaches.
    load(0x4000, {0x3e, 0x01, 0xc9, 0x06, 0x02, 0xc9, 0x00});
    request.blocks = {{0x4000, 6, block_kind::code}};
    EXPECT_EQ(roles(trace(), 0x4000, 7), "S-SS-S.");

    // A second code block at 0x4001, inside ld a,1: the declarations clash,
    // and 0x4001 holds (ld bc,0x06c9; ld (bc),a; ret).
    request.blocks = {{0x4000, 1, block_kind::code}, {0x4001, 5, block_kind::code}};
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 7), ".S--SS.");
    EXPECT_EQ(notes(map.conflicts),
              "4000 the instruction at 0x4000 would run over the declared start 0x4001\n");
}

TEST_F(traced_request, plain_declared_words_are_references_and_no_code) {
    // 0x4000: dw 0x4004 (text); 0x4004: "AB".
    load(0x4000, {0x04, 0x40, 0x00, 0x00, 0x41, 0x42});
    request.blocks = {{0x4000, 2, block_kind::words}};
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 6), "ww....");
    EXPECT_TRUE(map.tables.empty());
    ASSERT_EQ(map.cross_references.size(), 1u);
    EXPECT_EQ(map.cross_references[0].target, 0x4004);
    EXPECT_EQ(map.cross_references[0].kind, reference_kind::listed);
}

TEST_F(traced_request, a_later_root_inside_guessed_code_leaves_the_guess_and_is_told) {
    // ld hl,0x4010; jp (hl) guesses code at 0x4010: ld bc,0x00c9; ret.
    // An executed address at 0x4011 lies inside that guess.
    load(0x4000, {0x21, 0x10, 0x40, 0xe9});
    load(0x4010, {0x01, 0xc9, 0x00, 0xc9});
    request.entries = {0x4000};
    const code_map fewer = trace();
    request.executed = {0x4011};
    const code_map more = trace();
    EXPECT_EQ(roles(fewer, 0x4010, 4), "S--S");
    EXPECT_EQ(roles(more, 0x4010, 4), "S--S");
    EXPECT_EQ(notes(more.notes),
              "4010 not followed: 0x4011 lies inside the instruction at 0x4010\n");
}

TEST_F(traced_request, a_dispatch_rule_for_a_table_after_the_call_ends_the_path_there) {
    // call 0x4010 followed by two offsets (from each offset's own address)
    // to 0x4006 and 0x4008; 0x4010 is the dispatcher.
    load(0x4000, {0xcd, 0x10, 0x40, 0x03, 0x04, 0x00, 0xc9, 0x00, 0xc9});
    load(0x4010, {0xe1, 0xe9});
    request.entries = {0x4000};
    request.guess = false;
    dispatch_rule rule;
    rule.routine = 0x4010;
    rule.table = dispatch_table::inline_after;
    rule.entries = dispatch_entries::offsets;
    rule.count = 2;
    request.dispatch_rules = {rule};
    const code_map map = trace();
    EXPECT_EQ(roles(map, 0x4000, 9), "S--...S.S");
    EXPECT_EQ(map.offset_tables, (std::vector<uint16_t>{0x4003}));
}
