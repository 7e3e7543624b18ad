// SPDX-License-Identifier: MIT
// The comments of label lines: references by kind, each once, at most eight
// named, and the guesses.
#include "analysis/cross_references.h"

#include <gtest/gtest.h>

#include <string>

#include "note_lines.h"

namespace {

using namespace dir80_host;

std::string text_of(const std::vector<address_note>& comments) {
    return dir80_test::note_lines(comments);
}

TEST(cross_references, references_are_grouped_by_kind_and_named_in_address_order_once) {
    code_map map;
    map.cross_references = {
        {0x4014, 0x5000, reference_kind::call},   {0x4009, 0x5000, reference_kind::call},
        {0x4020, 0x5000, reference_kind::jump},   {0x4009, 0x5000, reference_kind::call},
        {0x4003, 0x6000, reference_kind::load},   {0x4006, 0x6000, reference_kind::access},
        {0x7000, 0x6002, reference_kind::listed}, {0x4030, 0x6002, reference_kind::pushed},
        {0x4031, 0x6004, reference_kind::indirect},
    };
    EXPECT_EQ(text_of(label_comments(map, true)),
              "5000 called from 0x4009, 0x4014; jumped to from 0x4020\n"
              "6000 loaded at 0x4003; used at 0x4006\n"
              "6002 listed at 0x7000; pushed at 0x4030\n"
              "6004 jumped to through a register from 0x4031\n");
    EXPECT_EQ(text_of(label_comments(map, false)), "");
}

TEST(cross_references, past_eight_addresses_the_rest_are_counted) {
    code_map map;
    for (uint16_t from = 0x4000; from < 0x400b; ++from) {
        map.cross_references.push_back({from, 0x5000, reference_kind::call});
    }
    EXPECT_EQ(text_of(label_comments(map, true)),
              "5000 called from 0x4000, 0x4001, 0x4002, 0x4003, 0x4004, 0x4005, 0x4006, 0x4007 "
              "and 3 more\n");
}

TEST(cross_references, guesses_join_the_references_or_stand_alone) {
    code_map map;
    map.cross_references = {{0x4000, 0x5000, reference_kind::listed},
                            {0x4010, 0x6000, reference_kind::call}};
    map.guesses = {{0x3000, "guess: return address pushed at 0x2ffe"},
                   {0x5000, "guess: listed in the table at 0x4000"}};
    EXPECT_EQ(text_of(label_comments(map, true)),
              "3000 guess: return address pushed at 0x2ffe\n"
              "5000 listed at 0x4000; guess: code\n"
              "6000 called from 0x4010\n");
    EXPECT_EQ(text_of(label_comments(map, false)),
              "3000 guess: return address pushed at 0x2ffe\n"
              "5000 guess: listed in the table at 0x4000\n");
}

TEST(cross_references, with_labels_given_only_labelled_addresses_get_comments) {
    code_map map;
    map.cross_references = {{0x4000, 0x5000, reference_kind::call},
                            {0x4010, 0x6000, reference_kind::load}};
    map.guesses = {{0x3000, "guess: return address pushed at 0x2ffe"}};
    EXPECT_EQ(text_of(label_comments(map, true, {{"routine", 0x5000}})),
              "5000 called from 0x4000\n");
}

}  // namespace
