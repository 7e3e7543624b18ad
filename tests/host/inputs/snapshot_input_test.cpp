// SPDX-License-Identifier: MIT
// Snapshots through libspectrum: the fixtures' memory as the processor saw
// it, their registers and entry points, and each way one can be unusable.
#include "inputs/snapshot_input.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "fixture_files.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

constexpr size_t SNA_HEADER = 27;
constexpr size_t BANK = 0x4000;

loaded_program load(const std::string& name, std::optional<uint32_t> page = std::nullopt,
                    bool one_bank = false) {
    input_request request;
    request.file = name;
    request.page = page;
    request.one_bank = one_bank;
    loaded_program program;
    load_snapshot(fixture(name), request, program);
    return program;
}

std::string load_error(const std::string& name, std::optional<uint32_t> page = std::nullopt) {
    try {
        load(name, page);
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

// The first difference between the image at address and expected, or "".
std::string compare(const memory_image& image, uint32_t address, std::string_view expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i);
        if (!image.loaded(at)) return "not loaded at " + std::to_string(at);
        if (image.byte(at) != static_cast<uint8_t>(expected[i])) {
            return "differs at " + std::to_string(at);
        }
    }
    return "";
}

// A 128K .sna holds banks 5, 2 and the paged one (3 here), four bytes of
// state, then the other banks in ascending order.
std::string sna_bank(const std::string& sna, uint32_t bank) {
    const uint32_t first[] = {5, 2, 3};
    for (size_t i = 0; i < 3; ++i) {
        if (first[i] == bank) return sna.substr(SNA_HEADER + i * BANK, BANK);
    }
    size_t at = SNA_HEADER + 3 * BANK + 4;
    for (uint32_t other : {0u, 1u, 4u, 6u, 7u}) {
        if (other == bank) return sna.substr(at, BANK);
        at += BANK;
    }
    return {};
}

TEST(snapshot_input, every_48k_form_gives_the_ram_the_sna_was_written_with) {
    const std::string ram = fixture("sample48.sna").substr(SNA_HEADER);
    ASSERT_EQ(ram.size(), 3 * BANK);
    for (const char* name : {"sample48.sna", "sample48_v1.z80", "sample48_v2.z80", "sample48.z80",
                             "sample48_uncompressed.z80", "sample48.szx"}) {
        const loaded_program program = load(name);
        EXPECT_EQ(compare(program.image, 0x4000, ram), "") << name;
        EXPECT_EQ(program.image.lowest(), 0x4000u) << name;  // no ROM without --rom
        EXPECT_EQ(program.machine, machine_kind::spectrum48) << name;
    }
}

TEST(snapshot_input, gives_the_pc_and_the_im2_routine_as_entries_and_the_registers) {
    for (const char* name : {"sample48.sna", "sample48_v1.z80", "sample48.z80", "sample48.szx"}) {
        const loaded_program program = load(name);
        ASSERT_EQ(program.entries.size(), 2u) << name;
        EXPECT_EQ(program.entries[0].address, 0x4000);
        EXPECT_EQ(program.entries[0].label, "snapshot_pc");
        EXPECT_EQ(program.entries[1].address, 0xfdfd);  // the vector table at 0xfe00 says so
        EXPECT_EQ(program.entries[1].label, "im2_handler");
        ASSERT_TRUE(program.registers.has_value());
        const cpu_registers& r = *program.registers;
        EXPECT_EQ(r.pc, 0x4000);
        EXPECT_EQ(r.sp, 0x4056) << name;  // the .sna's pushed PC popped
        EXPECT_EQ(r.af, 0x1245);
        EXPECT_EQ(r.bc, 0x0b0c);
        EXPECT_EQ(r.hl, 0x4038);
        EXPECT_EQ(r.af_alt, 0x9a81);
        EXPECT_EQ(r.iy, 0x5c3a);
        EXPECT_EQ(r.i, 0xfe);
        EXPECT_EQ(r.interrupt_mode, 2);
        EXPECT_TRUE(r.iff1);
    }
}

// Every bank at once: 5 and 2 in the image, the others switched at 0xc000,
// where the PC lies in the bank the snapshot's port pages in.
TEST(snapshot_input, holds_every_128k_bank_with_the_pc_in_the_paged_one) {
    const std::string sna = fixture("sample128.sna");
    for (const char* name : {"sample128.sna", "sample128.z80", "sample128.szx"}) {
        const loaded_program program = load(name);
        ASSERT_TRUE(program.banked) << name;
        const banked_image& banked = *program.banked;
        EXPECT_EQ(compare(program.image, 0x4000, sna_bank(sna, 5)), "") << name;
        EXPECT_EQ(compare(program.image, 0x8000, sna_bank(sna, 2)), "") << name;
        EXPECT_FALSE(program.image.loaded(0xc000)) << name;
        for (bank_id bank = 0; bank < 8; ++bank) {
            const std::string bytes(reinterpret_cast<const char*>(banked.bank_bytes(bank)), BANK);
            EXPECT_EQ(bytes, sna_bank(sna, static_cast<uint32_t>(bank))) << name << bank;
            EXPECT_EQ(banked.switching.first_of(bank), bank == 5 ? 0x4000u : bank == 2 ? 0x8000u : 0xc000u);
        }
        EXPECT_EQ(banked.switched_banks(), (std::vector<bank_id>{0, 1, 3, 4, 6, 7})) << name;
        ASSERT_EQ(program.entries.size(), 1u);
        EXPECT_EQ(program.entries[0].address, 0xc000);
        EXPECT_EQ(program.entries[0].bank, 3);
    }
}

TEST(snapshot_input, shows_the_paged_128k_bank_or_the_one_asked_for) {
    const std::string sna = fixture("sample128.sna");
    for (const char* name : {"sample128.sna", "sample128.z80", "sample128.szx"}) {
        const loaded_program program = load(name, std::nullopt, true);
        EXPECT_FALSE(program.banked) << name;
        EXPECT_EQ(compare(program.image, 0x4000, sna_bank(sna, 5)), "") << name;
        EXPECT_EQ(compare(program.image, 0x8000, sna_bank(sna, 2)), "") << name;
        EXPECT_EQ(compare(program.image, 0xc000, sna_bank(sna, 3)), "") << name;
        EXPECT_EQ(program.machine, machine_kind::spectrum128);
        ASSERT_EQ(program.entries.size(), 1u);  // IM 1: no vector table
        EXPECT_EQ(program.entries[0].address, 0xc000);

        for (uint32_t bank = 0; bank < 8; ++bank) {
            const loaded_program paged = load(name, bank);
            EXPECT_EQ(compare(paged.image, 0xc000, sna_bank(sna, bank)), "") << name << bank;
            EXPECT_EQ(compare(paged.image, 0x4000, sna_bank(sna, 5)), "") << name << bank;
            // The PC means bank 3's code: in another bank it would lead astray.
            EXPECT_EQ(paged.entries.size(), bank == 3 ? 1u : 0u) << name << bank;
        }
    }
}

TEST(snapshot_input, shows_all_ram_in_a_plus3_special_configuration) {
    const std::string sample_bank = sna_bank(fixture("sample128.sna"), 5);
    const auto filled = [](uint32_t bank) {
        return std::string(BANK, static_cast<char>(0xc0 + bank));
    };
    const loaded_program program = load("sample_plus3.z80");
    EXPECT_EQ(compare(program.image, 0x0000, std::string("\xc3\x00\x40", 3) + filled(4).substr(3)),
              "");
    EXPECT_EQ(compare(program.image, 0x4000, sample_bank), "");
    EXPECT_EQ(compare(program.image, 0x8000, filled(6)), "");
    EXPECT_EQ(compare(program.image, 0xc000, filled(7)), "");
    ASSERT_EQ(program.entries.size(), 1u);
    EXPECT_EQ(program.entries[0].address, 0x0000);

    const loaded_program paged = load("sample_plus3.z80", 1);
    EXPECT_EQ(compare(paged.image, 0xc000, filled(1)), "");
    EXPECT_EQ(paged.entries.size(), 1u);  // the PC's bank is still in view
}

TEST(snapshot_input, names_the_file_and_what_is_wrong) {
    const struct {
        const char* name;
        std::optional<uint32_t> page;
        std::string message;
    } cases[] = {
        {"truncated.z80", {}, "truncated.z80: not a readable snapshot: not enough data in buffer"},
        {"truncated.sna", {}, "truncated.sna: not a readable snapshot: unknown length"},
        {"missing_bank4.szx", 4, "missing_bank4.szx: the snapshot holds no RAM bank 4 for 0xc000"},
        {"sample48.z80", 0, "sample48.z80: --page 0: a 48K snapshot has no RAM banks to page in"},
        {"sample128.z80", 8, "sample128.z80: --page 8: the snapshot's machine has RAM banks 0-7"},
        {"hello.com", {}, "hello.com: not a snapshot that libspectrum knows"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.name, c.page), c.message) << c.name;
    EXPECT_EQ(load_error("missing_bank4.szx", 3), "no error");
}

TEST(snapshot_input, refuses_the_snapshots_that_libspectrum_overruns) {
    // The header of a .sp snapshot, which says more bytes follow than do.
    const std::string sp =
        dir80_test::fixture("../../../fuzz/regressions/snapshot_input/sp_read_past_the_end")
            .substr(1);
    input_request request;
    request.file = "game.sp";
    loaded_program program;
    try {
        load_snapshot(sp, request, program);
        ADD_FAILURE() << "loaded";
    } catch (const input_error& e) {
        EXPECT_STREQ(e.what(),
                     "game.sp: dir80 reads .sna, .z80 and .szx snapshots only; convert this one "
                     "with snapconv (fuse-emulator-utils)");
    }
}

// libspectrum's .z80 reader reads past the end of a file shorter than the
// 30-byte header, whatever it is named (.slt files are .z80 ones).
TEST(snapshot_input, refuses_a_z80_snapshot_shorter_than_its_header) {
    const struct {
        const char* name;
        size_t length;
        const char* message;
    } cases[] = {
        {"game.slt", 7, "game.slt: not a readable snapshot: 7 bytes, shorter than the 30-byte header of a .z80 snapshot"},
        {"game.z80", 29, "game.z80: not a readable snapshot: 29 bytes, shorter than the 30-byte header of a .z80 snapshot"},
        {"game.z80", 30, "game.z80: the snapshot holds no RAM bank 5 for 0x4000"},  // read by libspectrum
    };
    for (const auto& c : cases) {
        const std::string content = std::string("]d\x1f\x1e \x1f\x9e", 7) + std::string(c.length - 7, '\0');
        input_request request;
        request.file = c.name;
        loaded_program program;
        try {
            load_snapshot(content, request, program);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const input_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.length;
        }
    }
}

// A PC of 0 says a second header follows, of the length in bytes 30-31,
// which libspectrum's reader trusts as well.
TEST(snapshot_input, refuses_a_z80_snapshot_shorter_than_its_second_header) {
    std::string content(35, '\0');
    content[30] = 55;
    input_request request;
    request.file = "game.slt";
    loaded_program program;
    try {
        load_snapshot(content, request, program);
        ADD_FAILURE() << "loaded";
    } catch (const input_error& e) {
        EXPECT_STREQ(e.what(),
                     "game.slt: not a readable snapshot: 35 bytes, shorter than the headers of a "
                     ".z80 snapshot say (87)");
    }
}

TEST(snapshot_input, refuses_compressed_files_rather_than_unpack_them_without_bound) {
    for (const std::string& content :
         {std::string("\x1f\x8b\x08\x00", 4), std::string("BZh9"), std::string("PK\x03\x04")}) {
        input_request request;
        request.file = "game.z80";
        loaded_program program;
        try {
            load_snapshot(content, request, program);
            ADD_FAILURE() << "loaded";
        } catch (const input_error& e) {
            EXPECT_STREQ(e.what(), "game.z80: the snapshot is compressed; unpack it first");
        }
    }
}

TEST(snapshot_input, reads_the_im2_vector_from_a_rom_loaded_before_it) {
    // I = 0xfe in the fixture; with I pointing below 0x4000 the vector is
    // read from the ROM, when there is one.
    loaded_program program;
    const std::string rom(0x4000, '\x38');
    program.image.load(0, reinterpret_cast<const uint8_t*>(rom.data()), rom.size(), "48.rom",
                       "48.rom");
    input_request request;
    request.file = "sample48.sna";
    std::string sna = fixture("sample48.sna");
    sna[0] = 0x3f;  // I
    load_snapshot(sna, request, program);
    ASSERT_EQ(program.entries.size(), 2u);
    EXPECT_EQ(program.entries[1].address, 0x3838);
    EXPECT_EQ(program.image.byte(0x0000), 0x38);
}

}  // namespace
