// SPDX-License-Identifier: MIT
// Tracing one view of a banked program, over the module linked in directly:
// the paths that go on in another view with the bank they mapped, the
// notes where no bank is known, and the routines that switch banks. The
// fixed part is an ASCII8 page at 0x4000; pages 1 and 2 are listed at
// 0xa000, page 3 at 0x8000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/bank_paths.h"
#include "analysis/code_map.h"
#include "module/module_callbacks.h"
#include "symbols/symbol_table.h"

namespace {

using namespace dir80_host;

const module_api LINKED_MODULE = {vodis_init,     vodis_disassemble, vodis_ref_code,
                                  vodis_ref_data, vodis_options,     vodis_term};

class bank_tracing : public ::testing::Test {
protected:
    void SetUp() override {
        switching = switching_of(mapper_kind::ascii8, 4);
        switching.listed_at = {0, 3, 3, 2};
        serve_callbacks(image, symbols, 0);
        int32_t reserved = 0;
        vodis_init(read_memory, find_symbol, &reserved);
        view.switching = &switching;
        view.fixed = &image;
        request.banks = &view;
    }
    code_map trace(const std::vector<uint8_t>& code) {
        image.load(0x4000, code.data(), code.size(), "t.rom", "t.rom");
        request.entries = {0x4000};
        return trace_code(LINKED_MODULE, image, request);
    }
    static std::string exits(const code_map& map) {
        std::string text;
        for (const bank_exit& exit : map.exits) {
            char line[48];
            std::snprintf(line, sizeof line, "%s%04x->%d:%04x", text.empty() ? "" : " ", exit.from,
                          exit.bank, exit.target);
            text += line;
        }
        return text;
    }
    static std::string notes(const code_map& map) {
        std::string text;
        for (const address_note& note : map.notes) text += (text.empty() ? "" : "\n") + note.text;
        return text;
    }
    bank_switching switching;
    memory_image image;
    symbol_table symbols;
    bank_view view;
    analysis_request request;
};

TEST_F(bank_tracing, a_call_goes_on_in_the_bank_its_path_mapped) {
    const code_map map = trace({
        0x3e, 0x02, 0x32, 0x00, 0x78,  // ld a,2; ld (0x7800),a
        0xcd, 0x10, 0xa0,              // call 0xa010: page 2
        0x3e, 0x03, 0x32, 0x00, 0x70,  // ld a,3; ld (0x7000),a
        0xc3, 0x00, 0x80,              // jp 0x8000: page 3 alone there, the fixed part
    });
    EXPECT_EQ(exits(map), "4005->2:a010");
    EXPECT_EQ(map.exits[0].state[3], 2);
    // Page 3 alone at 0x8000 is fixed: no bank to go on in, and no note.
    EXPECT_EQ(notes(map), "");
}

TEST_F(bank_tracing, a_call_into_a_switched_slot_without_a_bank_stops_with_a_note) {
    const code_map map = trace({
        0xcd, 0x00, 0xa0,              // call 0xa000: no bank known
        0x3e, 0x03, 0x32, 0x00, 0x78,  // ld a,3; ld (0x7800),a: page 3 is listed at 0x8000
        0xcd, 0x00, 0xa0,              // call 0xa000
        0xc9,
    });
    EXPECT_EQ(exits(map), "");
    EXPECT_EQ(notes(map),
              "not followed: 0xa000 lies in the switched slot 0xa000-0xbfff, and no bank is known "
              "there on this path\n"
              "not followed: the path maps bank 03 into 0xa000-0xbfff, and that bank is listed at 0x8000");
    ASSERT_EQ(map.misplaced.size(), 1u);
    EXPECT_EQ(map.misplaced[0], (std::pair<bank_id, uint8_t>{3, 3}));
}

TEST_F(bank_tracing, a_far_call_through_a_helper_goes_on_where_it_is_handed) {
    bank_helper helper;
    helper.routine = 0x4020;
    helper.form = helper_form::call_register;
    view.helpers = {helper};
    std::vector<uint8_t> code = {
        0x3e, 0x01,        // ld a,1
        0x21, 0x05, 0xa0,  // ld hl,0xa005
        0xcd, 0x20, 0x40,  // call 0x4020: far call to 01:a005
        0xc9,
    };
    code.resize(0x20, 0);
    // The helper: ld (0x7800),a; jp (hl), as far as the tracer sees.
    code.insert(code.end(), {0x32, 0x00, 0x78, 0xe9});
    const code_map map = trace(code);
    EXPECT_EQ(exits(map), "4005->1:a005");
    ASSERT_EQ(map.helpers_found.size(), 1u);
    EXPECT_EQ(map.helpers_found[0].routine, 0x4020);
    EXPECT_EQ(map.helpers_found[0].form, helper_form::call_register);
}

}  // namespace
