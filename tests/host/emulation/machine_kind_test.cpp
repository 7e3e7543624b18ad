// SPDX-License-Identifier: MIT
#include "emulation/machine_kind.h"

#include <gtest/gtest.h>

namespace {

using namespace dir80_host;

TEST(machine_kind, names_round_trip_and_others_are_refused) {
    for (const machine_kind kind :
         {machine_kind::plain, machine_kind::spectrum48, machine_kind::spectrum128}) {
        EXPECT_EQ(machine_named(name_of(kind)), kind);
    }
    EXPECT_FALSE(machine_named("spectrum"));
    EXPECT_FALSE(machine_named("Plain"));
    EXPECT_FALSE(machine_named(""));
}

TEST(machine_kind, frames_are_the_ulas) {
    EXPECT_EQ(frame_length(machine_kind::plain), 0u);
    EXPECT_EQ(frame_length(machine_kind::spectrum48), 69888u);
    EXPECT_EQ(frame_length(machine_kind::spectrum128), 70908u);
    EXPECT_EQ(interrupt_length(machine_kind::spectrum48), 32u);
}

}  // namespace
