// SPDX-License-Identifier: MIT
#include "emulation/run_time_notes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dir80_host;

std::string notes_of(const code_map& map) {
    std::string text;
    for (const address_note& note : map.notes) {
        text += std::to_string(note.address) + " " + note.text + "\n";
    }
    return text;
}

TEST(run_time_notes, one_note_per_instruction_and_per_run_of_data) {
    code_map map;
    // An instruction of three bytes at 100, data after it, one at 110.
    map.roles[100] = byte_role::instruction_start;
    map.roles[101] = map.roles[102] = byte_role::instruction_inside;
    map.lengths[100] = 3;
    map.roles[110] = byte_role::instruction_start;
    map.lengths[110] = 1;
    map.notes.push_back({105, "an earlier note"});
    note_run_time_changes(map, {101, 102, 103, 104, 105, 107, 110, 111});
    EXPECT_EQ(notes_of(map),
              "100 modified at run time\n"
              "103 modified at run time: 0x0067-0x0069\n"
              "105 an earlier note\n"
              "107 modified at run time\n"
              "110 modified at run time\n"
              "111 modified at run time\n");
}

}  // namespace

namespace {

TEST(run_time_notes, code_found_without_emulation_keeps_its_origin) {
    code_map with, without;
    for (code_map* map : {&with, &without}) {
        map->roles[10] = byte_role::instruction_start;
        map->lengths[10] = 1;
    }
    with.origins[10] = code_origin::emulated;
    without.origins[10] = code_origin::guessed;
    // Only the emulated map has 20; at 30 the analyses decode different lengths.
    with.roles[20] = with.roles[30] = byte_role::instruction_start;
    with.origins[20] = with.origins[30] = code_origin::emulated;
    with.lengths[20] = with.lengths[30] = 1;
    without.roles[30] = byte_role::instruction_start;
    without.lengths[30] = 2;
    credit_static_origins(with, without);
    EXPECT_EQ(with.origins[10], code_origin::guessed);
    EXPECT_EQ(with.origins[20], code_origin::emulated);
    EXPECT_EQ(with.origins[30], code_origin::emulated);
}

}  // namespace
