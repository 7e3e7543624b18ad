// SPDX-License-Identifier: MIT
// Runs of small programs: where a run ends, which instruction starts it
// records, what it notes as changed, and the Spectrum's interrupt timing.
// Each program is written out byte by byte beside its instructions.
#include "emulation/emulator.h"

#include "emulation/cpm_bdos.h"
#include "emulation/inline_stubs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dir80_host;

using bytes = std::vector<uint8_t>;
using addresses = std::vector<uint16_t>;

constexpr uint64_t LIMIT = 1000000;

class emulator_test : public ::testing::Test {
protected:
    void load(uint32_t origin, const bytes& code) {
        image.load(origin, code.data(), code.size(), "t.bin", "t.bin");
    }
    static cpu_registers at(uint16_t pc, bool interrupts = false) {
        cpu_registers r;
        r.pc = pc;
        r.sp = 0xff00;
        r.interrupt_mode = 1;
        r.iff1 = r.iff2 = interrupts;
        return r;
    }
    static machine_setup on(machine_kind kind) {
        machine_setup setup;
        setup.kind = kind;
        return setup;
    }
    memory_image image;
};

TEST_F(emulator_test, halt_ends_a_run_on_the_plain_machine_whatever_the_interrupts) {
    load(0x8000, {0xfb,    // ei
                  0x76});  // halt
    emulator e(image, on(machine_kind::plain));
    const run_report report = e.run(at(0x8000), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
    EXPECT_EQ(report.end_address, 0x8001);
    EXPECT_EQ(report.tstates, 8u);
    EXPECT_EQ(report.instructions, 2u);
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8001}));
}

TEST_F(emulator_test, instruction_starts_skip_prefixes_and_operands) {
    load(0x8000, {0xdd, 0x21, 0x34, 0x12,  // ld ix,0x1234
                  0xcb, 0x5f,              // bit 3,a
                  0xdd, 0xcb, 0x01, 0xd6,  // set 2,(ix+1)
                  0xed, 0x44,              // neg
                  0xdd, 0xdd, 0x23,        // a dropped dd, then inc ix
                  0xfd, 0xed, 0x44,        // a dropped fd, then neg
                  0x76});                  // halt
    emulator e(image, on(machine_kind::plain));
    e.run(at(0x8000), LIMIT);
    EXPECT_EQ(e.executed(),
              (addresses{0x8000, 0x8004, 0x8006, 0x800a, 0x800c, 0x800d, 0x800f, 0x8010, 0x8012}));
}

TEST_F(emulator_test, the_time_bound_ends_a_loop_that_keeps_changing_memory) {
    load(0x8000, {0x34,          // loop: inc (hl)
                  0x18, 0xfd});  //       jr loop
    emulator e(image, on(machine_kind::plain));
    const run_report report = e.run(at(0x8000), 10000);
    EXPECT_EQ(report.end, run_end::time_bound);
    EXPECT_GE(report.tstates, 10000u);
    EXPECT_LT(report.tstates, 10000u + 12);
}

TEST_F(emulator_test, a_long_run_tells_its_progress) {
    load(0x8000, {0x34,          // loop: inc (hl)
                  0x18, 0xfd});  //       jr loop
    emulator e(image, on(machine_kind::plain));
    std::vector<uint64_t> told;
    const uint64_t limit = 20000000;
    const auto progress = [&](const run_report& so_far, uint64_t of) {
        EXPECT_EQ(of, limit);
        EXPECT_EQ(so_far.start, 0x8000);
        told.push_back(so_far.tstates);
    };
    e.run(at(0x8000), limit, progress, std::chrono::milliseconds(0));
    ASSERT_FALSE(told.empty());
    for (size_t i = 1; i < told.size(); ++i) EXPECT_LT(told[i - 1], told[i]);
    EXPECT_LT(told.back(), limit);
    // Short runs, the usual case, say nothing.
    told.clear();
    e.run(at(0x8000), 100000, progress);
    EXPECT_TRUE(told.empty());
}

TEST_F(emulator_test, endless_loops_are_caught_early) {
    const struct {
        const char* what;
        bytes code;
    } cases[] = {
        {"jr $", {0x18, 0xfe}},
        {"jp $", {0xc3, 0x00, 0x80}},
        {"a loop that writes what is there",
         {0x21, 0x00, 0x90,  // ld hl,0x9000
          0x77,              // loop: ld (hl),a
          0x00,              //       nop
          0x18, 0xfc}},      //       jr loop
        {"di, then a loop reading a port",
         {0xf3,          // di
          0xdb, 0xfe,    // loop: in a,(0xfe)
          0x18, 0xfc}},  //       jr loop
    };
    for (const auto& c : cases) {
        memory_image fresh;
        fresh.load(0x8000, c.code.data(), c.code.size(), "t.bin", "t.bin");
        for (const machine_kind kind : {machine_kind::plain, machine_kind::spectrum48}) {
            emulator e(fresh, on(kind));
            const run_report report = e.run(at(0x8000), 50000000);
            EXPECT_EQ(report.end, run_end::endless_loop) << c.what;
            EXPECT_LT(report.tstates, 5000000u) << c.what;
        }
    }
}

TEST_F(emulator_test, a_slide_through_blank_memory_ends_the_run_and_is_not_code) {
    // ld a,1 / jp 0x8100, then blank bytes from 0x8100 (loaded zeros, or
    // unloaded memory past the image) up to a halt after `nops` of them.
    const struct {
        const char* what;
        uint32_t nops;
        bool zeros_loaded;
        run_end end;
    } cases[] = {
        {"one nop short of a slide, then halt", NOP_SLIDE - 1, true, run_end::halted},
        {"a slide through loaded zeros", NOP_SLIDE + 40, true, run_end::nop_slide},
        {"a slide through unloaded memory", NOP_SLIDE + 40, false, run_end::nop_slide},
    };
    for (const auto& c : cases) {
        bytes code = {0x3e, 0x01,         // ld a,1
                      0xc3, 0x00, 0x81};  // jp 0x8100
        code.resize(0x100, 0xff);
        if (c.zeros_loaded) code.resize(0x100 + c.nops, 0x00);
        memory_image fresh;
        fresh.load(0x8000, code.data(), code.size(), "t.bin", "t.bin");
        const uint8_t halt = 0x76;
        fresh.load(0x8100 + c.nops, &halt, 1, "t.bin", "t.bin");
        emulator e(fresh, on(machine_kind::plain));
        const run_report report = e.run(at(0x8000), LIMIT);
        EXPECT_EQ(report.end, c.end) << c.what;
        addresses expected = {0x8000, 0x8002};
        if (c.end == run_end::halted) {
            for (uint32_t i = 0; i <= c.nops; ++i) expected.push_back(static_cast<uint16_t>(0x8100 + i));
        } else {
            EXPECT_EQ(report.end_address, 0x8100) << c.what;
        }
        EXPECT_EQ(e.executed(), expected) << c.what;
    }
}

TEST_F(emulator_test, a_loop_an_interrupt_can_reach_is_not_endless) {
    const struct {
        const char* what;
        bytes code;
        bool iff;
    } cases[] = {
        {"interrupts on", {0x18, 0xfe}, true},
        {"ei and di inside the loop",
         {0xfb,         // loop: ei
          0x00,         //       nop
          0xf3,         //       di
          0x18, 0xfb},  // jr loop
         false},
    };
    for (const auto& c : cases) {
        memory_image fresh;
        fresh.load(0x8000, c.code.data(), c.code.size(), "t.bin", "t.bin");
        emulator e(fresh, on(machine_kind::spectrum48));
        EXPECT_EQ(e.run(at(0x8000, c.iff), 500000).end, run_end::time_bound) << c.what;
        emulator plain(fresh, on(machine_kind::plain));
        EXPECT_EQ(plain.run(at(0x8000, c.iff), 500000).end, run_end::endless_loop) << c.what;
    }
}

// An IM 1 handler in the ROM counts the interrupts at 0x9000.
class interrupt_test : public emulator_test {
protected:
    void SetUp() override {
        load(0x0038, {0x21, 0x00, 0x90,  // ld hl,0x9000
                      0x34,              // inc (hl)
                      0xfb,              // ei
                      0xc9});            // ret
        load(0x8000, {0xed, 0x56,        // im 1
                      0xfb,              // ei
                      0x76,              // loop: halt
                      0x18, 0xfd});      //       jr loop
    }
    uint8_t interrupts_after(machine_kind kind, uint64_t tstates) {
        emulator e(image, on(kind));
        e.run(at(0x8000), tstates);
        return e.last_machine()->read(0x9000);
    }
};

TEST_F(interrupt_test, one_interrupt_every_frame) {
    EXPECT_EQ(interrupts_after(machine_kind::spectrum48, 69887), 0);
    EXPECT_EQ(interrupts_after(machine_kind::spectrum48, 69888 + 40), 1);
    EXPECT_EQ(interrupts_after(machine_kind::spectrum48, 10 * 69888 - 100), 9);
    EXPECT_EQ(interrupts_after(machine_kind::spectrum48, 10 * 69888 + 100), 10);
    EXPECT_EQ(interrupts_after(machine_kind::spectrum128, 10 * 70908 - 100), 9);
    EXPECT_EQ(interrupts_after(machine_kind::spectrum128, 10 * 70908 + 100), 10);
    EXPECT_EQ(interrupts_after(machine_kind::plain, 10 * 69888 + 100), 0);
}

TEST_F(interrupt_test, handler_starts_are_recorded) {
    emulator e(image, on(machine_kind::spectrum48));
    e.run(at(0x8000), 2 * 69888);
    EXPECT_EQ(e.executed(), (addresses{0x0038, 0x003b, 0x003c, 0x003d,  //
                                       0x8000, 0x8002, 0x8003, 0x8004}));
}

TEST_F(emulator_test, an_interrupt_is_missed_while_disabled) {
    load(0x0038, {0x3c,          // inc a
                  0xc9});        // ret
    load(0x8000, {0xf3,          // di
                  0x18, 0xfe});  // jr $
    emulator e(image, on(machine_kind::spectrum48));
    const run_report report = e.run(at(0x8000, true), 3 * 69888);
    EXPECT_EQ(report.end, run_end::endless_loop);
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8001}));
}

TEST_F(emulator_test, halt_with_interrupts_off_ends_a_spectrum_run) {
    load(0x8000, {0xf3,    // di
                  0x76});  // halt
    emulator e(image, on(machine_kind::spectrum48));
    const run_report report = e.run(at(0x8000, true), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
    EXPECT_EQ(report.end_address, 0x8001);
}

TEST_F(emulator_test, self_modified_bytes_are_noted_and_each_run_starts_afresh) {
    load(0x8000, {0x3e, 0x09,        // ld a,9
                  0x32, 0x0b, 0x80,  // ld (patch+1),a
                  0x3e, 0xc9,        // ld a,0xc9 (ret)
                  0x32, 0x0c, 0x80,  // ld (rewritten),a
                  0x3e, 0x00,        // patch: ld a,0
                  0x00,              // rewritten: nop
                  0x76});            // halt
    emulator e(image, on(machine_kind::plain));
    cpu_registers start = at(0x8000);
    start.sp = 0x0000;
    e.run(start, LIMIT);
    // The ret at 0x800c pops 0x0000 from 0x0000 and runs the zeros there up
    // to 0x8000, to patch again the same way until the time is up.
    EXPECT_EQ(e.modified(), (addresses{0x800b, 0x800c}));
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8002, 0x8005, 0x8007, 0x800a}));
    EXPECT_EQ(e.executed_rewritten(), (addresses{0x800c}));
    EXPECT_EQ(image.byte(0x800c), 0x00);
}

TEST_F(emulator_test, operand_patches_keep_the_instruction_code) {
    load(0x8000, {0x3e, 0x09,        // ld a,9
                  0x32, 0x06, 0x80,  // ld (patch+1),a
                  0x3e, 0x00,        // patch: ld a,0
                  0x76});            // halt
    emulator e(image, on(machine_kind::plain));
    e.run(at(0x8000), LIMIT);
    EXPECT_EQ(e.modified(), (addresses{0x8006}));
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8002, 0x8005, 0x8007}));
    EXPECT_TRUE(e.executed_rewritten().empty());
    // A second run from the same start sees the loaded bytes again.
    e.run(at(0x8005), LIMIT);
    EXPECT_EQ(e.last_machine()->read(0x8006), 0x00);
}

TEST_F(emulator_test, code_run_outside_the_image_is_not_recorded) {
    load(0x8000, {0x21, 0xc9, 0x00,  // ld hl,0x00c9: c9 is ret
                  0x22, 0x00, 0xc0,  // ld (0xc000),hl
                  0xcd, 0x00, 0xc0,  // call 0xc000
                  0x76});            // halt
    emulator e(image, on(machine_kind::plain));
    EXPECT_EQ(e.run(at(0x8000), LIMIT).instructions, 5u);
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8003, 0x8006, 0x8009}));
    EXPECT_TRUE(e.modified().empty());
}

TEST_F(emulator_test, cpm_program_calls_bdos_and_exits_through_0x0000) {
    load(0x0100, {0x0e, 0x09,        // ld c,9
                  0xcd, 0x05, 0x00,  // call 5
                  0xc9});            // ret
    machine_setup setup = on(machine_kind::plain);
    setup.cpm_program = true;
    emulator e(image, setup);
    cpu_registers start = at(0x0100);
    start.sp = 0x0000;
    const run_report report = e.run(start, LIMIT);
    EXPECT_EQ(report.end, run_end::program_exit);
    EXPECT_EQ(report.end_address, 0x0000);
    EXPECT_EQ(e.executed(), (addresses{0x0100, 0x0102, 0x0105}));
}

TEST_F(emulator_test, paged_out_code_is_not_the_images) {
    load(0x8000, {
                     0x01, 0xfd, 0x7f,  // ld bc,0x7ffd
                     0x3e, 0x01,        // ld a,1
                     0xed, 0x79,        // out (c),a
                     0xc3, 0x00, 0xc0,  // jp 0xc000
                 });
    load(0xc000, {0x76});  // halt, in bank 0
    machine_setup setup = on(machine_kind::spectrum128);
    setup.banks[1].assign(machine::PAGE_SIZE, 0x00);
    setup.banks[1][0x10] = 0x76;  // bank 1: nops, then halt
    emulator e(image, setup);
    const run_report report = e.run(at(0x8000), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
    EXPECT_EQ(report.end_address, 0xc010);
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8003, 0x8005, 0x8007}));
}

TEST_F(emulator_test, snapshot_registers_are_loaded) {
    load(0x8000, {0xc5,    // push bc
                  0x76});  // halt
    cpu_registers start = at(0x8000);
    start.bc = 0x1234;
    start.sp = 0x9002;
    emulator e(image, on(machine_kind::plain));
    e.run(start, LIMIT);
    EXPECT_EQ(e.last_machine()->read(0x9000), 0x34);
    EXPECT_EQ(e.last_machine()->read(0x9001), 0x12);
}

}  // namespace

namespace {

using dir80_host::cpm_bdos;
using dir80_host::inline_stubs;

TEST_F(emulator_test, the_bdos_answers_and_keeps_what_the_program_writes) {
    load(0x0100, {0x0e, 0x0c,              // ld c,12: version
                  0xcd, 0x05, 0x00,        // call 5
                  0x7d,                    // ld a,l
                  0x32, 0x00, 0x90,        // ld (0x9000),a
                  0x0e, 0x09,              // ld c,9: print string
                  0x11, 0x30, 0x01,        // ld de,text
                  0xcd, 0x05, 0x00,        // call 5
                  0x0e, 0x01,              // ld c,1: console input
                  0xcd, 0x05, 0x00,        // call 5
                  0x32, 0x01, 0x90,        // ld (0x9001),a
                  0x0e, 0x01, 0xcd, 0x05,  // ld c,1; call 5 (past the input)
                  0x00, 0x32, 0x02, 0x90,  // ld (0x9002),a
                  0x0e, 0x00,              // ld c,0: system reset
                  0xc3, 0x05, 0x00});      // jp 5
    load(0x0130, {'h', 'i', '$'});
    machine_setup setup = on(machine_kind::plain);
    setup.cpm_program = true;
    for (const int version : {2, 3}) {
        cpm_bdos bdos(version, "k");
        emulator e(image, setup, {&bdos});
        const run_report report = e.run(at(0x0100), LIMIT);
        EXPECT_EQ(report.end, run_end::program_exit);
        const machine& m = *e.last_machine();
        EXPECT_EQ(m.read(0x9000), version == 2 ? 0x22 : 0x31);
        EXPECT_EQ(m.read(0x9001), 'k');
        EXPECT_EQ(m.read(0x9002), 0x1a);  // CTRL-Z: the end of the input
        EXPECT_EQ(bdos.console_output(), "hik");
        EXPECT_EQ(m.read(0x0007), 0xff);  // the BDOS's address, the top of memory
    }
}

TEST_F(emulator_test, a_stand_in_returns_past_the_in_line_data_of_its_rule) {
    load(0x4000, {0xcf, 0x2c,              // rst 0x08, then its byte
                  0xf7, 0x80, 0x00, 0x41,  // rst 0x30, then a slot and an address
                  0xcd, 0x40, 0x00,        // call 0x0040 (until=0xff)
                  0x01, 0x02, 0xff,
                  0x76});                  // halt
    inline_rule synchr{0x0008, inline_kind::count};
    synchr.count = 1;
    inline_rule callf{0x0030, inline_kind::count};
    callf.count = 3;
    inline_rule until{0x0040, inline_kind::until};
    until.terminator = 0xff;
    inline_stubs stubs({synchr, callf, until});
    machine_setup setup = on(machine_kind::plain);
    setup.msx_program = true;
    emulator e(image, setup, {&stubs});
    const run_report report = e.run(at(0x4000), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
    EXPECT_EQ(e.executed(), (addresses{0x4000, 0x4002, 0x4006, 0x400c}));
}

TEST_F(emulator_test, the_msx_video_interrupt_is_served_once_a_frame_while_its_status_is_read) {
    // At 0x0038 (the image's BIOS page): count the frame, read the status,
    // return. The program enables the interrupt and waits.
    load(0x0000, {0x00});
    load(0x0038, {0x21, 0x00, 0xc0,  // ld hl,0xc000
                  0x34,              // inc (hl)
                  0xdb, 0x99,        // in a,(0x99)
                  0xfb,              // ei
                  0xc9});            // ret
    load(0x0100, {0x3e, 0xf0, 0xd3, 0xa8,  // ld a,0xf0; out (0xa8),a: RAM in pages 2 and 3
                  0x31, 0x00, 0xf0,        // ld sp,0xf000
                  0x3e, 0x20, 0xd3, 0x99,  // ld a,0x20; out (0x99),a
                  0x3e, 0x81, 0xd3, 0x99,  // ld a,0x81; out (0x99),a: register 1
                  0xed, 0x56, 0xfb,        // im 1; ei
                  0x18, 0xfe});            // jr $
    machine_setup setup = on(machine_kind::msx);
    emulator e(image, setup);
    const uint64_t frames = 5;
    e.run(at(0x0100), frames * frame_length(machine_kind::msx) + 1000);
    EXPECT_EQ(e.last_machine()->read(0xc000), frames);

    // Without the interrupt enabled, a halt ends the run.
    load(0x0200, {0xfb, 0x76});  // ei; halt
    emulator quiet(image, setup);
    const run_report report = quiet.run(at(0x0200), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
}

}  // namespace

namespace {

// A run of an ASCII8 MegaROM on the plain machine: page 0 at 0x4000 maps
// page 2 at 0x8000 and calls it; every page's instructions are marked in
// the page that ran them, with the slot it ran in.
TEST_F(emulator_test, runs_mark_instructions_in_the_bank_that_ran_them) {
    banked_image banked;
    banked.switching = switching_of(mapper_kind::ascii8, 4);
    banked.bank_size = 0x2000;
    banked.bytes.assign(4 * 0x2000, 0xff);
    const bytes page0 = {0xf3,              // 4000 di
                         0x3e, 0x02,        // 4001 ld a,2
                         0x32, 0x00, 0x70,  // 4003 ld (0x7000),a
                         0xcd, 0x00, 0x80,  // 4006 call 0x8000
                         0x76};             // 4009 halt
    std::copy(page0.begin(), page0.end(), banked.bytes.begin());
    banked.bytes[2 * 0x2000] = 0xc9;  // page 2: ret
    machine_setup setup = on(machine_kind::plain);
    setup.msx_program = true;
    setup.banked = &banked;
    setup.start_banks = reset_state(banked.switching);
    emulator e(image, setup);
    const run_report report = e.run(at(0x4000), LIMIT);
    EXPECT_EQ(report.end, run_end::halted);
    EXPECT_TRUE(e.executed().empty());  // the image holds none of it
    const std::vector<bank_mark> expected = {{0, 0x0000, 0}, {0, 0x0001, 0}, {0, 0x0003, 0},
                                             {0, 0x0006, 0}, {0, 0x0009, 0}, {2, 0x0000, 2}};
    EXPECT_EQ(e.bank_executed(), expected);
    EXPECT_TRUE(e.bank_modified().empty());  // ROM
}

// On the 128K the banks are RAM: a run that writes a routine into the bank
// at 0xc000 and calls it has changed that bank's bytes and run from them.
TEST_F(emulator_test, a_128k_run_marks_what_it_wrote_into_a_bank_and_ran) {
    banked_image banked;
    banked.switching = switching_of(mapper_kind::spectrum128, 8);
    banked.bank_size = 0x4000;
    banked.bytes.assign(8 * 0x4000, 0);
    load(0x8000, {0xf3,              // 8000 di
                  0x3e, 0xc9,        // 8001 ld a,0xc9 (ret)
                  0x32, 0x00, 0xc0,  // 8003 ld (0xc000),a
                  0xcd, 0x00, 0xc0,  // 8006 call 0xc000
                  0x76});            // 8009 halt
    machine_setup setup = on(machine_kind::spectrum128);
    setup.banked = &banked;
    setup.paging = 0x16;  // bank 6 at 0xc000
    emulator e(image, setup);
    EXPECT_EQ(e.run(at(0x8000), LIMIT).end, run_end::halted);
    EXPECT_EQ(e.executed(), (addresses{0x8000, 0x8001, 0x8003, 0x8006, 0x8009}));
    EXPECT_TRUE(e.bank_executed().empty());
    EXPECT_EQ(e.bank_rewritten(), (std::vector<bank_mark>{{6, 0, 2}}));
    // The routine's byte, and the call's return address below sp 0xff00.
    EXPECT_EQ(e.bank_modified(), (std::vector<bank_mark>{
                                     {6, 0, NO_SLOT}, {6, 0x3efe, NO_SLOT}, {6, 0x3eff, NO_SLOT}}));
}

}  // namespace
