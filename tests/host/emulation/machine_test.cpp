// SPDX-License-Identifier: MIT
// The memory and ports of the three machines, without the processor.
#include "emulation/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dir80_host;

class machine_test : public ::testing::Test {
protected:
    void load(uint32_t origin, const std::vector<uint8_t>& bytes) {
        image.load(origin, bytes.data(), bytes.size(), "t.bin", "t.bin");
    }
    machine_setup setup_for(machine_kind kind) {
        machine_setup setup;
        setup.kind = kind;
        return setup;
    }
    memory_image image;
};

TEST_F(machine_test, plain_memory_is_all_ram_and_writes_leave_the_image_alone) {
    load(0x8000, {0x11, 0x22});
    machine m(image, setup_for(machine_kind::plain));
    EXPECT_EQ(m.read(0x8000), 0x11);
    EXPECT_EQ(m.read(0x0000), 0x00);
    m.write(0x0000, 0x55);
    m.write(0x8001, 0x99);
    m.write(0x8000, 0x11);  // the same value: no change
    EXPECT_EQ(m.read(0x0000), 0x55);
    EXPECT_EQ(m.read(0x8001), 0x99);
    EXPECT_EQ(image.byte(0x8001), 0x22);
    EXPECT_EQ(m.changed_addresses(), (std::vector<uint16_t>{0x0000, 0x8001}));
    EXPECT_FALSE(m.stand_in_rom());
}

TEST_F(machine_test, changes_are_seen_since_the_last_mark) {
    load(0x8000, {0x11});
    machine m(image, setup_for(machine_kind::plain));
    m.mark();
    m.write(0x8000, 0x11);
    EXPECT_FALSE(m.changed_since_mark());
    m.write(0x8000, 0x12);
    EXPECT_TRUE(m.changed_since_mark());
    m.mark();
    EXPECT_FALSE(m.changed_since_mark());
}

TEST_F(machine_test, cpm_program_finds_bdos_returning) {
    load(0x0100, {0xcd, 0x05, 0x00});
    machine_setup setup = setup_for(machine_kind::plain);
    setup.cpm_program = true;
    EXPECT_EQ(machine(image, setup).read(0x0005), 0xc9);
    EXPECT_EQ(machine(image, setup_for(machine_kind::plain)).read(0x0005), 0x00);
}

TEST_F(machine_test, msx_bios_calls_return_at_once) {
    load(0x0100, {0x00});
    load(0x4000, {0x41, 0x42});
    machine_setup setup = setup_for(machine_kind::plain);
    setup.msx_program = true;
    machine m(image, setup);
    EXPECT_EQ(m.read(0x0000), 0x00);
    EXPECT_EQ(m.read(0x0001), 0x00);
    EXPECT_EQ(m.read(0x00a2), 0xc9);
    EXPECT_EQ(m.read(0x3fff), 0xc9);
    EXPECT_EQ(m.read(0x0100), 0x00);  // loaded bytes stay
    EXPECT_EQ(m.read(0x4000), 0x41);
    EXPECT_EQ(m.read(0x8000), 0x00);
}

TEST_F(machine_test, msx_bios_and_cartridge_pages_are_rom) {
    load(0x4000, {0x41, 0x42});
    machine_setup setup = setup_for(machine_kind::plain);
    setup.msx_program = true;
    machine m(image, setup);
    m.write(0x00a2, 0x00);  // the BIOS
    m.write(0x4001, 0x00);  // the cartridge
    m.write(0x7fff, 0x12);  // its page, beyond its bytes
    m.write(0x8000, 0x34);  // RAM
    m.write(0xffff, 0x56);
    EXPECT_EQ(m.read(0x00a2), 0xc9);
    EXPECT_EQ(m.read(0x4001), 0x42);
    EXPECT_EQ(m.read(0x7fff), 0x00);
    EXPECT_EQ(m.read(0x8000), 0x34);
    EXPECT_EQ(m.read(0xffff), 0x56);
    EXPECT_EQ(m.changed_addresses(), (std::vector<uint16_t>{0x8000, 0xffff}));
}

TEST_F(machine_test, declared_read_only_ranges_ignore_writes_to_their_bytes_alone) {
    load(0x0000, {0x21, 0x00, 0xff});
    for (const machine_kind kind : {machine_kind::plain, machine_kind::spectrum48}) {
        machine_setup setup = setup_for(kind);
        setup.read_only = {{0x0000, 0x0001}, {0x8000, 0x80ff}, {0xffff, 0xffff}};
        machine m(image, setup);
        for (const uint16_t address : std::vector<uint16_t>{0x0000, 0x0001, 0x0002, 0x7fff, 0x8000,
                                                            0x80ff, 0x8100, 0xfffe, 0xffff}) {
            m.write(address, 0x5a);
        }
        EXPECT_EQ(m.read(0x0000), 0x21);
        EXPECT_EQ(m.read(0x0001), 0x00);
        EXPECT_EQ(m.read(0x8000), 0x00);
        EXPECT_EQ(m.read(0x80ff), 0x00);
        EXPECT_EQ(m.read(0xffff), 0x00);
        const std::vector<uint16_t> ram =
            kind == machine_kind::plain
                ? std::vector<uint16_t>{0x0002, 0x7fff, 0x8100, 0xfffe}
                : std::vector<uint16_t>{0x7fff, 0x8100, 0xfffe};  // 0x0002 is the Spectrum's ROM
        for (const uint16_t address : ram) EXPECT_EQ(m.read(address), 0x5a) << address;
        EXPECT_EQ(m.changed_addresses(), ram);
    }
}

TEST_F(machine_test, spectrum_rom_ignores_writes) {
    load(0x0000, {0xf3, 0xaf});
    load(0x4000, {0x01});
    machine m(image, setup_for(machine_kind::spectrum48));
    m.write(0x0001, 0x00);
    m.write(0x3fff, 0x12);
    m.write(0x4000, 0x02);
    EXPECT_EQ(m.read(0x0001), 0xaf);
    EXPECT_EQ(m.read(0x3fff), 0x00);
    EXPECT_EQ(m.read(0x4000), 0x02);
    EXPECT_EQ(m.changed_addresses(), (std::vector<uint16_t>{0x4000}));
    EXPECT_FALSE(m.stand_in_rom());
}

TEST_F(machine_test, spectrum_without_rom_gets_a_returning_interrupt_handler) {
    load(0x8000, {0x00});
    for (const machine_kind kind : {machine_kind::spectrum48, machine_kind::spectrum128}) {
        machine m(image, setup_for(kind));
        EXPECT_TRUE(m.stand_in_rom());
        EXPECT_EQ(m.read(0x0038), 0xfb);  // ei
        EXPECT_EQ(m.read(0x0039), 0xc9);  // ret
    }
}

TEST_F(machine_test, ports_read_as_idle_and_keyboard_without_keys) {
    load(0x0000, {0x00});
    for (const machine_kind kind :
         {machine_kind::plain, machine_kind::spectrum48, machine_kind::spectrum128}) {
        machine m(image, setup_for(kind));
        for (const int port : {0xfefe, 0x7ffe, 0x00fe, 0x001f, 0xfffd, 0x00ff}) {
            EXPECT_EQ(m.read_port(static_cast<uint16_t>(port)), 0xff) << std::hex << port;
        }
    }
}

TEST_F(machine_test, only_the_128k_pages_through_port_7ffd) {
    load(0xc000, {0x11});
    machine small(image, setup_for(machine_kind::spectrum48));
    small.write_port(0x7ffd, 0x01);
    EXPECT_EQ(small.read(0xc000), 0x11);
    EXPECT_TRUE(small.shows_image(0xc000));

    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.banks[1].assign(machine::PAGE_SIZE, 0x77);
    machine big(image, setup);
    EXPECT_EQ(big.read(0xc000), 0x11);  // bank 0 holds the image's bytes
    big.write_port(0x7ffd, 0x01);
    EXPECT_EQ(big.read(0xc000), 0x77);
    EXPECT_FALSE(big.shows_image(0xc000));
    EXPECT_TRUE(big.shows_image(0x8000));
    EXPECT_EQ(big.paging(), 0x01);
    big.write_port(0x7ffd, 0x00);
    EXPECT_EQ(big.read(0xc000), 0x11);
    EXPECT_TRUE(big.shows_image(0xc000));
}

TEST_F(machine_test, paging_port_is_decoded_from_a15_and_a1) {
    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.banks[3].assign(machine::PAGE_SIZE, 0x33);
    const struct {
        uint16_t port;
        bool pages;
    } cases[] = {{0x7ffd, true},  {0x3ffd, true},  {0x0000, true},
                 {0xfffd, false}, {0x7fff, false}, {0xbffd, false}};
    for (const auto& c : cases) {
        machine m(image, setup);
        m.write_port(c.port, 0x03);
        EXPECT_EQ(m.read(0xc000) == 0x33, c.pages) << std::hex << c.port;
    }
}

TEST_F(machine_test, bank_5_is_one_page_at_0x4000_and_0xc000) {
    machine m(image, setup_for(machine_kind::spectrum128));
    m.write_port(0x7ffd, 0x05);
    m.write(0xc010, 0xab);
    EXPECT_EQ(m.read(0x4010), 0xab);
    // The image shows bank 0 at 0xc000, so the write is the image's 0x4010.
    EXPECT_EQ(m.changed_addresses(), (std::vector<uint16_t>{0x4010}));
}

TEST_F(machine_test, bit_5_locks_the_paging) {
    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.banks[4].assign(machine::PAGE_SIZE, 0x44);
    setup.banks[6].assign(machine::PAGE_SIZE, 0x66);
    machine m(image, setup);
    m.write_port(0x7ffd, 0x24);  // bank 4, locked
    m.write_port(0x7ffd, 0x06);
    EXPECT_EQ(m.read(0xc000), 0x44);

    setup.paging = 0x26;  // a snapshot taken with the paging locked
    machine saved(image, setup);
    saved.write_port(0x7ffd, 0x04);
    EXPECT_EQ(saved.read(0xc000), 0x66);
}

TEST_F(machine_test, bit_4_selects_the_other_rom_when_there_is_one) {
    load(0x0000, {0xaa});
    machine_setup setup = setup_for(machine_kind::spectrum128);
    machine one_rom(image, setup);
    one_rom.write_port(0x7ffd, 0x10);
    EXPECT_EQ(one_rom.read(0x0000), 0xaa);
    EXPECT_TRUE(one_rom.shows_image(0x0000));

    setup.other_rom.assign(machine::PAGE_SIZE, 0xbb);
    machine two_roms(image, setup);
    two_roms.write_port(0x7ffd, 0x10);
    EXPECT_EQ(two_roms.read(0x0000), 0xbb);
    EXPECT_FALSE(two_roms.shows_image(0x0000));
    two_roms.write(0x0000, 0x00);
    EXPECT_EQ(two_roms.read(0x0000), 0xbb);
    two_roms.write_port(0x7ffd, 0x00);
    EXPECT_EQ(two_roms.read(0x0000), 0xaa);
}

}  // namespace

namespace {

TEST_F(machine_test, image_may_show_another_bank_than_the_paged_one) {
    load(0xc000, {0x33});
    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.paging = 0x01;
    setup.shown_bank = 3;
    setup.banks[1].assign(machine::PAGE_SIZE, 0x11);
    machine m(image, setup);
    EXPECT_EQ(m.read(0xc000), 0x11);  // bank 1, as the program left it
    EXPECT_FALSE(m.shows_image(0xc000));
    m.write_port(0x7ffd, 0x03);
    EXPECT_EQ(m.read(0xc000), 0x33);
    EXPECT_TRUE(m.shows_image(0xc000));
}

}  // namespace

namespace {

// The MSX: slot 0 the BIOS (the setup's, 0xb0 throughout), slot 1 the
// cartridge (the image's bytes), slot 3 expanded with the RAM in 3-0.
class msx_machine_test : public machine_test {
protected:
    machine_setup msx_setup() {
        machine_setup setup = setup_for(machine_kind::msx);
        setup.msx_bios.assign(0x8000, 0xb0);
        setup.cartridge = address_range{0x4000, 0x7fff};
        return setup;
    }
};

TEST_F(msx_machine_test, slots_are_chosen_per_page_through_port_0xa8_and_0xffff) {
    load(0x4000, {0x41, 0x42, 0x10});
    machine m(image, msx_setup());
    // At the reset every page shows slot 0: the BIOS, then nothing above it.
    EXPECT_EQ(m.read(0x0000), 0xb0);
    EXPECT_EQ(m.read(0x4000), 0xb0);
    EXPECT_FALSE(m.shows_image(0x4000));
    EXPECT_EQ(m.read(0x8000), 0xff);
    // Page 1 from slot 1, pages 2 and 3 from slot 3.
    m.write_port(0xa8, 0xf4);
    EXPECT_EQ(m.read_port(0xa8), 0xf4);
    EXPECT_EQ(m.read(0x4001), 0x42);
    EXPECT_TRUE(m.shows_image(0x4001));
    m.write(0x4001, 0x00);  // the cartridge is ROM
    EXPECT_EQ(m.read(0x4001), 0x42);
    m.write(0x8000, 0x12);
    EXPECT_EQ(m.read(0x8000), 0x12);
    // Slot 3 is expanded: 0xffff is its secondary slot register, which
    // reads back inverted; 3-1 holds nothing.
    EXPECT_EQ(m.read(0xffff), 0xff);
    m.write(0xffff, 0x10);  // page 2 from 3-1
    EXPECT_EQ(m.read(0xffff), 0xef);
    EXPECT_EQ(m.read(0x8000), 0xff);
    m.write(0xffff, 0x00);
    EXPECT_EQ(m.read(0x8000), 0x12);
    // With page 3 in slot 0, 0xffff is memory again.
    m.write_port(0xa8, 0x34);
    EXPECT_EQ(m.read(0xffff), 0xff);
}

TEST_F(msx_machine_test, the_image_is_the_bios_where_it_holds_page_0_and_else_ram) {
    load(0x0000, {0xf3, 0xc3});
    load(0x9000, {0x21});
    machine m(image, msx_setup());
    EXPECT_EQ(m.read(0x0000), 0xf3);  // the image's BIOS, not the setup's
    EXPECT_TRUE(m.shows_image(0x0001));
    m.write(0x0000, 0x00);
    EXPECT_EQ(m.read(0x0000), 0xf3);
    m.write_port(0xa8, 0xf0);
    EXPECT_EQ(m.read(0x9000), 0x21);  // the RAM holds the image's other bytes
    EXPECT_TRUE(m.shows_image(0x9000));
    m.write(0x9000, 0x22);
    EXPECT_EQ(m.changed_addresses(), (std::vector<uint16_t>{0x9000}));
}

TEST_F(msx_machine_test, the_video_processor_raises_its_line_until_its_status_is_read) {
    machine m(image, msx_setup());
    m.start_frame();
    EXPECT_FALSE(m.interrupt_line());  // register 1 has not enabled it
    EXPECT_FALSE(m.interrupts_enabled());
    m.write_port(0x99, 0x60);  // register 1: screen on, interrupt enabled
    m.write_port(0x99, 0x81);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_TRUE(m.interrupt_line());
    EXPECT_EQ(m.read_port(0x99), 0x80);  // the frame flag, cleared by the read
    EXPECT_FALSE(m.interrupt_line());
    EXPECT_EQ(m.read_port(0x99), 0x00);
}

TEST_F(msx_machine_test, video_ram_is_written_and_read_through_an_address) {
    machine m(image, msx_setup());
    m.write_port(0x99, 0x00);  // write from 0x1800
    m.write_port(0x99, 0x58);
    m.write_port(0x98, 0x11);
    m.write_port(0x98, 0x22);
    m.write_port(0x99, 0x01);  // read from 0x1801: the first byte comes ahead
    m.write_port(0x99, 0x18);
    EXPECT_EQ(m.read_port(0x98), 0x22);
    m.write_port(0x99, 0x00);
    m.write_port(0x99, 0x18);
    EXPECT_EQ(m.read_port(0x98), 0x11);
    EXPECT_EQ(m.read_port(0x98), 0x22);
}

TEST_F(msx_machine_test, no_key_is_pressed_and_no_joystick_moved) {
    machine m(image, msx_setup());
    for (uint8_t row = 0; row < 11; ++row) {
        m.write_port(0xaa, row);
        EXPECT_EQ(m.read_port(0xa9), 0xff) << int(row);
    }
    m.write_port(0xab, 0x0f);  // set bit 7 of port C (the click)
    EXPECT_EQ(m.read_port(0xaa), 0x8a);
    m.write_port(0xab, 0x0e);  // and reset it
    EXPECT_EQ(m.read_port(0xaa), 0x0a);
    m.write_port(0xa0, 14);
    EXPECT_EQ(m.read_port(0xa2), 0xff);
    m.write_port(0xa0, 7);  // the sound chip's other registers read back
    m.write_port(0xa1, 0xb8);
    EXPECT_EQ(m.read_port(0xa2), 0xb8);
    EXPECT_EQ(m.read_port(0x90), 0xff);  // no device
}

// The declared ROM is the image's bytes, wherever paging shows them: bank 5
// is at 0x4000 and bank 2 at 0x8000 always, and either may be paged in at
// 0xc000 too (the emulation fuzzer's find: a write to 0xd000 changed the
// read-only byte at 0x9000).
TEST_F(machine_test, read_only_bytes_stay_so_through_every_address_that_shows_them) {
    load(0x5000, {0x55});
    load(0x9000, {0x22});
    load(0xc000, {0x00});
    const struct {
        uint8_t bank;
        uint16_t protected_address;
        uint16_t alias;
    } cases[] = {{5, 0x5000, 0xd000}, {2, 0x9000, 0xd000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        machine_setup setup = setup_for(machine_kind::spectrum128);
        setup.read_only = {{c.protected_address, c.protected_address}};
        machine m(image, setup);
        m.write_port(0x7ffd, c.bank);
        m.write(c.alias, 0xee);
        m.write(c.protected_address, 0xee);
        EXPECT_EQ(m.read(c.protected_address), image.byte(c.protected_address));
        EXPECT_EQ(m.read(c.alias), image.byte(c.protected_address));
        m.write(c.alias + 1, 0xee);  // its neighbour is RAM
        EXPECT_EQ(m.read(c.protected_address + 1), 0xee);
    }
}

TEST_F(machine_test, read_only_bytes_of_a_bank_paged_out_leave_the_new_bank_writable) {
    load(0xc000, {0x33});
    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.read_only = {{0xc000, 0xc000}};
    machine m(image, setup);
    m.write(0xc000, 0x44);
    EXPECT_EQ(m.read(0xc000), 0x33);
    m.write_port(0x7ffd, 0x01);  // bank 1, which the range never showed
    m.write(0xc000, 0x44);
    EXPECT_EQ(m.read(0xc000), 0x44);
    m.write_port(0x7ffd, 0x00);
    m.write(0xc000, 0x44);
    EXPECT_EQ(m.read(0xc000), 0x33);
}

TEST_F(machine_test, a_restart_brings_back_the_bytes_and_the_paging_it_began_with) {
    load(0x8000, {0x11});
    machine_setup setup = setup_for(machine_kind::spectrum128);
    setup.banks[3].assign(machine::PAGE_SIZE, 0x03);
    machine m(image, setup);
    m.write(0x8000, 0x99);
    m.write_port(0x7ffd, 0x23);  // bank 3, locked
    m.write(0xc000, 0x98);
    m.restart();
    EXPECT_EQ(m.read(0x8000), 0x11);
    EXPECT_EQ(m.paging(), 0x00);
    EXPECT_TRUE(m.changed_addresses().empty());
    EXPECT_FALSE(m.changed_since_mark());
    m.write_port(0x7ffd, 0x03);  // no longer locked
    EXPECT_EQ(m.read(0xc000), 0x03);
}

}  // namespace

namespace {

// Programs with banks: each bank's bytes are its own number, so that a
// read tells which bank a slot shows.
class banked_machine_test : public machine_test {
protected:
    banked_image banks_of(mapper_kind mapper, uint32_t count) {
        banked_image banked;
        banked.switching = switching_of(mapper, count);
        banked.bank_size = bank_size_of(mapper);
        for (uint32_t bank = 0; bank < count; ++bank) {
            banked.bytes.insert(banked.bytes.end(), banked.bank_size, static_cast<uint8_t>(bank));
        }
        return banked;
    }
    machine_setup setup_with(const banked_image& banked, machine_kind kind = machine_kind::plain) {
        machine_setup setup = setup_for(kind);
        setup.banked = &banked;
        setup.start_banks = reset_state(banked.switching);
        return setup;
    }
};

TEST_F(banked_machine_test, megarom_slots_show_the_pages_their_registers_chose) {
    const banked_image banked = banks_of(mapper_kind::ascii8, 8);
    machine_setup setup = setup_with(banked);
    setup.msx_program = true;
    machine m(image, setup);
    for (const uint32_t address : {0x4000u, 0x6000u, 0x8000u, 0xbfffu})
        EXPECT_EQ(m.read(static_cast<uint16_t>(address)), 0) << address;
    m.write(0x7000, 5);
    m.write(0x7800, 6);
    EXPECT_EQ(m.read(0x8000), 5);
    EXPECT_EQ(m.read(0xa000), 6);
    EXPECT_EQ(m.read(0x6000), 0);
    const std::optional<bank_byte> byte = m.bank_byte_at(0x8123);
    ASSERT_TRUE(byte);
    EXPECT_EQ(byte->bank, 5);
    EXPECT_EQ(byte->offset, 0x123u);
    EXPECT_FALSE(m.bank_byte_at(0xc000));  // the RAM
    m.write(0x8000, 9);                    // the ROM keeps its byte
    EXPECT_EQ(m.read(0x8000), 5);
    EXPECT_TRUE(m.changed_since_mark());
    EXPECT_EQ(m.banks_held(), (bank_state{0, 0, 5, 6}));
}

TEST_F(banked_machine_test, sega_registers_are_ram_mirrored_and_its_first_kib_stays) {
    const banked_image banked = banks_of(mapper_kind::sega, 8);
    machine m(image, setup_with(banked));
    EXPECT_EQ(m.read(0x4000), 1);
    EXPECT_EQ(m.read(0x8000), 2);
    m.write(0xffff, 7);
    m.write(0xfffd, 3);
    EXPECT_EQ(m.read(0x8000), 7);
    EXPECT_EQ(m.read(0xffff), 7);  // the write lands in the RAM too
    EXPECT_EQ(m.read(0xdfff), 7);  // which 0xe000-0xffff mirrors
    EXPECT_EQ(m.read(0x03ff), 0);  // bank 0's first KiB whatever slot 0 holds
    EXPECT_EQ(m.read(0x0400), 3);
    m.write(0xc010, 0x42);
    EXPECT_EQ(m.read(0xe010), 0x42);
    m.write(0xfffc, 0x08);  // cartridge RAM is not modelled: RAM alone
    EXPECT_EQ(m.read(0xdffc), 0x08);
    EXPECT_EQ(m.read(0x8000), 7);
}

TEST_F(banked_machine_test, msx_machine_switches_pages_where_its_cartridge_slot_is_selected) {
    const banked_image banked = banks_of(mapper_kind::konami, 8);
    machine_setup setup = setup_with(banked, machine_kind::msx);
    setup.msx_bios.assign(0x8000, 0xb0);
    setup.cartridge = address_range{0x4000, 0xbfff};
    machine m(image, setup);
    m.write(0x8000, 5);        // slot 0 is selected everywhere: the BIOS's, no mapper
    m.write_port(0xa8, 0xd4);  // pages 1 and 2 from slot 1, the cartridge
    EXPECT_EQ(m.read(0x6000), 1);
    EXPECT_EQ(m.read(0x8000), 2);
    m.write(0x8000, 5);
    m.write(0x4000, 6);  // konami's first page stays
    EXPECT_EQ(m.read(0x8000), 5);
    EXPECT_EQ(m.read(0x4000), 0);
    m.write_port(0xa8, 0xf0);         // pages 1 and 2 from slot 0 and 3
    EXPECT_EQ(m.read(0x8000), 0x00);  // the RAM
    m.write_port(0xa8, 0xd4);
    EXPECT_EQ(m.read(0x8000), 5);  // the mapper kept its page
}

TEST_F(banked_machine_test, the_128k_names_the_bank_each_slot_shows) {
    const banked_image banked = banks_of(mapper_kind::spectrum128, 8);
    machine_setup setup = setup_with(banked, machine_kind::spectrum128);
    setup.paging = 0x03;
    for (uint32_t bank = 0; bank < 8; ++bank) {
        setup.banks[bank].assign(machine::PAGE_SIZE, static_cast<uint8_t>(bank));
    }
    machine m(image, setup);
    EXPECT_EQ(m.bank_byte_at(0xc001)->bank, 3);
    EXPECT_EQ(m.bank_byte_at(0x4001)->bank, 5);
    EXPECT_EQ(m.bank_byte_at(0x8001)->bank, 2);
    EXPECT_FALSE(m.bank_byte_at(0x0001));  // the ROM
    m.write_port(0x7ffd, 0x24);            // bank 4, and the lock
    m.write_port(0x7ffd, 0x01);
    EXPECT_EQ(m.bank_byte_at(0xc001)->bank, 4);
    EXPECT_EQ(m.banks_held(), (bank_state{5, 2, 4, NO_BANK}));
    m.write(0xc001, 0x99);
    EXPECT_TRUE(m.bank_byte_changed({4, 1}));
    EXPECT_FALSE(m.bank_byte_changed({3, 1}));
    EXPECT_TRUE(m.banks_writable());
}

}  // namespace
