// SPDX-License-Identifier: MIT
// Snapshots written through libspectrum read back, through the snapshot
// reader, to the same registers and memory, in both formats and on both
// machines; the formats go by the file's name.
#include "inputs/snapshot_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "inputs/snapshot_input.h"

namespace {

using namespace dir80_host;

constexpr uint32_t BANK = 0x4000;

spectrum_state state_of(machine_kind kind) {
    spectrum_state state;
    state.kind = kind;
    cpu_registers& r = state.registers;
    r.af = 0x1234;
    r.bc = 0x5678;
    r.de = 0x9abc;
    r.hl = 0xdef0;
    r.af_alt = 0x1122;
    r.bc_alt = 0x3344;
    r.de_alt = 0x5566;
    r.hl_alt = 0x7788;
    r.ix = 0x99aa;
    r.iy = 0x5c3a;
    r.sp = 0xff00;
    r.pc = 0x8000;
    r.i = 0x3f;
    r.r = 0x9b;
    r.interrupt_mode = 2;
    r.iff1 = r.iff2 = true;
    const bool big = kind == machine_kind::spectrum128;
    state.port_7ffd = big ? 0x14 : 0;
    for (uint32_t bank = 0; bank < 8; ++bank) {
        if (!big && bank != 5 && bank != 2 && bank != 0) continue;
        state.banks[bank].assign(BANK, static_cast<uint8_t>(0xb0 + bank));
        state.banks[bank][bank] = static_cast<uint8_t>(bank);  // bytes the compression cannot fold
    }
    return state;
}

TEST(snapshot_writer, what_it_writes_reads_back_the_same) {
    for (const machine_kind kind : {machine_kind::spectrum48, machine_kind::spectrum128}) {
        for (const auto& [format, name] : {std::pair{snapshot_format::z80, "back.z80"},
                                           std::pair{snapshot_format::szx, "back.szx"}}) {
            const spectrum_state state = state_of(kind);
            input_request request;
            request.file = name;
            request.one_bank = true;  // the paged bank alone, as the machine saw it
            loaded_program program;
            load_snapshot(snapshot_bytes(state, format, name), request, program);
            const std::string what =
                std::string(name) + (kind == machine_kind::spectrum128 ? " 128K" : " 48K");
            EXPECT_EQ(program.machine, kind) << what;
            ASSERT_TRUE(program.registers) << what;
            const cpu_registers& r = *program.registers;
            const cpu_registers& w = state.registers;
            EXPECT_EQ(std::tie(r.af, r.bc, r.de, r.hl, r.af_alt, r.bc_alt, r.de_alt, r.hl_alt, r.ix,
                               r.iy, r.sp, r.pc, r.i, r.r, r.interrupt_mode, r.iff1, r.iff2),
                      std::tie(w.af, w.bc, w.de, w.hl, w.af_alt, w.bc_alt, w.de_alt, w.hl_alt, w.ix,
                               w.iy, w.sp, w.pc, w.i, w.r, w.interrupt_mode, w.iff1, w.iff2))
                << what;
            // The image shows banks 5, 2 and the paged one (0 on the 48K).
            const uint32_t top = kind == machine_kind::spectrum128 ? 4 : 0;
            for (const auto& [slot, bank] :
                 {std::pair{1u, 5u}, std::pair{2u, 2u}, std::pair{3u, top}}) {
                for (uint32_t i = 0; i < BANK; ++i) {
                    if (program.image.byte(slot * BANK + i) != state.banks[bank][i]) {
                        ADD_FAILURE() << what << ": bank " << bank << " differs at " << i;
                        break;
                    }
                }
            }
            if (kind == machine_kind::spectrum128) {
                ASSERT_TRUE(program.banks) << what;
                EXPECT_EQ(program.banks->port_7ffd, 0x14) << what;
                EXPECT_EQ(program.banks->ram, state.banks) << what;
            }
        }
    }
}

TEST(snapshot_writer, the_format_goes_by_the_name) {
    EXPECT_EQ(snapshot_format_for("game.z80"), snapshot_format::z80);
    EXPECT_EQ(snapshot_format_for("GAME.SZX"), snapshot_format::szx);
    EXPECT_EQ(snapshot_format_for("game.sna"), std::nullopt);
    EXPECT_EQ(snapshot_format_for(".z80"), std::nullopt);
    EXPECT_EQ(snapshot_format_for("z80"), std::nullopt);
}

}  // namespace
