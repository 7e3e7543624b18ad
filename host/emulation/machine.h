// SPDX-License-Identifier: MIT
// The memory and ports one run of the emulator sees, on a memory map of
// physical stores (memory_map.h): all RAM on the plain machine; ROM at
// 0x0000 and RAM above on a Spectrum, whose 128K model pages RAM banks and
// its two ROMs through port 0x7ffd; on an MSX1, four primary slots chosen
// per 16 KiB page through port 0xa8, slot 3 expanded into four secondary
// slots chosen through 0xffff: the BIOS in slot 0 (with C-BIOS's logo ROM
// at 0x8000), the cartridge in slot 1 and the RAM in slot 3-0. The user may
// declare more ROM, byte by byte. Every run starts from the image's bytes
// and writes to its own copy, so the image itself never changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "emulation/machine_kind.h"
#include "emulation/mapper_registers.h"
#include "emulation/memory_map.h"
#include "emulation/msx_devices.h"
#include "image/address_range.h"
#include "image/banked_image.h"
#include "image/memory_image.h"

namespace dir80_host {

// What a machine starts as beyond the image's bytes.
struct machine_setup {
    machine_kind kind = machine_kind::plain;
    // A CP/M program: calls to 0x0005 reach the emulated BDOS (cpm_bdos.h);
    // reaching 0x0000 (the warm boot) ends the run.
    bool cpm_program = false;
    // An MSX cartridge on the plain machine: calls into the BIOS
    // (0x0002-0x3fff where the image holds nothing) return at once; reaching
    // 0x0000, the BIOS's reset, ends the run, and a return from the entry
    // with the stack at 0x0000 goes there. The BIOS's page and the pages the
    // cartridge fills are ROM.
    bool msx_program = false;
    // The 128K's port 0x7ffd as the program left it: which bank the image
    // shows at 0xc000 and which ROM at 0x0000.
    uint8_t paging = 0;
    // The bank the image shows at 0xc000 when it is not the paged one.
    std::optional<uint8_t> shown_bank;
    // The 128K's eight RAM banks by number, 16 KiB each or empty; the image's
    // bytes win for the banks it shows.
    std::array<std::vector<uint8_t>, 8> banks;
    // The 128K ROM the image does not show, 16 KiB or empty (the image's ROM
    // then serves both).
    std::vector<uint8_t> other_rom;
    // The Spectrum ROM the image would show at 0x0000 where it holds none
    // there (a ROM the listing leaves out), 16 KiB or empty.
    std::vector<uint8_t> rom;
    // The MSX: its BIOS for slot 0 from 0x0000, 16 or 32 KiB, where the image
    // holds none there; the ROM beside it at 0x8000 of slot 0 (C-BIOS's
    // logo), 16 KiB or empty; the addresses of the image that are a
    // cartridge, for slot 1. The image's other bytes are in the RAM.
    std::vector<uint8_t> msx_bios;
    std::vector<uint8_t> msx_slot0_page2;
    std::optional<address_range> cartridge;
    // The primary slot register for a run that starts at a program's entry
    // rather than at the reset, which leaves the slots to the BIOS.
    uint8_t msx_entry_slots = 0xf0;
    // Addresses whose bytes, as the image shows them there, no write
    // changes: a ROM dump that probes for RAM by writing must not overwrite
    // itself, through whatever address paging shows those bytes at.
    std::vector<address_range> read_only;
    // A program with banks: every bank, switched into its slots by the
    // mapper's registers (MSX MegaROMs on the plain machine or in the MSX's
    // cartridge slot, the Sega mapper on the plain machine, whose RAM at
    // 0xc000 is mirrored at 0xe000), and the banks the slots hold at the
    // start. A 128K's banks are the banks above, paged as ever; this names
    // them. It must outlive the machine.
    const banked_image* banked = nullptr;
    bank_state start_banks = UNKNOWN_BANKS;
};

// A byte of a bank: which bank, and how far into it.
struct bank_byte {
    bank_id bank;
    uint32_t offset;
};

class machine {
public:
    // A Spectrum's bank, an MSX slot's page: 16 KiB.
    static constexpr uint32_t PAGE_SIZE = 0x4000;

    machine(const memory_image& image, const machine_setup& setup);

    machine_kind kind() const { return kind_; }

    uint8_t read(uint16_t address) const {
        if (address == SECONDARY_SLOT_REGISTER && expanded_at_top()) {
            return static_cast<uint8_t>(~secondary_[top_slot_]);
        }
        return memory_.read(address);
    }
    void write(uint16_t address, uint8_t value) {
        if (address == SECONDARY_SLOT_REGISTER && expanded_at_top()) {
            select_secondary(value);
            return;
        }
        if (mapper_ && register_pages_[address >> memory_map::PAGE_BITS])
            switch_bank(address, value);
        if (memory_.write(address, value)) changed_since_mark_ = true;
    }

    // Back to the state the machine was made in, for the next run: in time
    // proportional to the bytes the last run changed.
    void restart();
    // Of a program with banks: the slots that banks names (not NO_BANK)
    // hold those banks, as a run from an entry in one of them starts.
    void start_in(const bank_state& banks);

    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);

    // True when the byte at address is the image's own: the store and place
    // that the image's byte for address fills.
    bool shows_image(uint16_t address) const {
        const int32_t page = image_pages_[address >> memory_map::PAGE_BITS];
        return page >= 0 &&
               memory_.place_of(address) ==
                   physical_place{static_cast<uint16_t>(page >> 16),
                                  static_cast<uint32_t>(page & 0xffff) * memory_map::PAGE_SIZE +
                                      (address & memory_map::PAGE_MASK)};
    }
    // Where the byte at address is now.
    physical_place place_of(uint16_t address) const { return memory_.place_of(address); }
    const memory_map& memory() const { return memory_; }

    // Whether any byte, the paging or a device changed since the last mark.
    bool changed_since_mark() const {
        return changed_since_mark_ || (kind_ == machine_kind::msx && msx_.changed_since_mark());
    }
    void mark() {
        changed_since_mark_ = false;
        msx_.mark();
    }

    // The 128K's port 0x7ffd as last written.
    uint8_t paging() const { return paging_; }

    // Of a program with banks: the bank byte the processor reads at
    // address, or none where it reads no bank (the RAM, a ROM).
    std::optional<bank_byte> bank_byte_at(uint16_t address) const {
        if (bank_stores_.empty()) return std::nullopt;
        const physical_place place = memory_.place_of(address);
        for (const auto& [store, first] : bank_stores_) {
            if (store == place.store) {
                return bank_byte{static_cast<bank_id>(first + place.offset / bank_size_),
                                 place.offset % bank_size_};
            }
        }
        return std::nullopt;
    }
    // Whether a write changed the bank's byte (only RAM banks change).
    bool bank_byte_changed(const bank_byte& byte) const;
    // Whether any bank is RAM, which a run may change.
    bool banks_writable() const {
        return kind_ == machine_kind::spectrum128 && !bank_stores_.empty();
    }
    // What each slot of the mapper holds now.
    bank_state banks_held() const;

    // The 128K's RAM bank (0-7), 16 KiB; nullptr on other machines.
    const uint8_t* ram_bank(uint32_t bank) const;

    // Each address whose byte in the image's own pages a write changed.
    std::vector<uint16_t> changed_addresses() const;

    // True when a Spectrum's image holds no ROM, so a stand-in serves the
    // interrupt: ei and ret at 0x0038.
    bool stand_in_rom() const { return stand_in_rom_; }

    // A machine whose interrupt line a device holds until it is served (the
    // MSX's video processor): a new frame, and whether the line is raised.
    void start_frame() { msx_.start_frame(); }
    bool interrupt_line() const { return msx_.interrupt_line(); }
    // The MSX's hooks, 0xfd9a-0xffc9, as the BIOS leaves them when it has
    // started: a ret each, where the image holds nothing there.
    void return_from_msx_hooks(const memory_image& image);

    // Whether the device will ever raise the line, as it is set now.
    bool interrupts_enabled() const { return msx_.interrupts_enabled(); }

private:
    static constexpr uint16_t SECONDARY_SLOT_REGISTER = 0xffff;

    void build_plain(const memory_image& image, const machine_setup& setup);
    void build_spectrum(const memory_image& image, const machine_setup& setup);
    void build_msx(const memory_image& image, const machine_setup& setup);
    void map_spectrum128(uint8_t paging);
    void build_banks(const machine_setup& setup);
    void map_banks();
    void switch_bank(uint16_t address, uint8_t value);
    bool cartridge_at(uint32_t address) const;
    void map_msx();
    bool expanded_at_top() const { return expanded_slot_at_top_; }
    void select_secondary(uint8_t value);
    // Records that the image's bytes for the 1 KiB pages from first_page on
    // are those of store from offset on.
    void image_in(uint32_t first_page, uint32_t count, uint16_t store, uint32_t offset);
    physical_place image_place(uint16_t address) const;

    machine_kind kind_;
    memory_map memory_;
    std::array<int32_t, memory_map::PAGES> image_pages_{};  // store << 16 | store page, or -1
    // The 128K: its banks and ROMs as stores.
    std::array<uint16_t, 8> banks_{};
    std::array<uint16_t, 2> roms_{};
    uint8_t paging_ = 0;
    bool paging_locked_ = false;
    bool two_roms_ = false;
    bool stand_in_rom_ = false;
    bool changed_since_mark_ = false;
    // The MSX: per primary slot, whether it is expanded, and per slot,
    // secondary slot and 16 KiB page, the store shown there or -1.
    msx_devices msx_;
    std::array<bool, 4> expanded_{};
    std::array<uint8_t, 4> secondary_{};
    std::array<std::array<std::array<int32_t, 4>, 4>, 4> slot_pages_{};
    bool expanded_slot_at_top_ = false;
    uint8_t top_slot_ = 0;  // the primary slot shown at page 3
    uint16_t msx_ram_ = 0;
    uint16_t plain_ram_ = 0;
    // A program with banks: the stores that hold them (the first bank of
    // each), the size of a bank, the mapper and the 1 KiB pages that hold
    // any of its registers.
    std::vector<std::pair<uint16_t, uint32_t>> bank_stores_;
    uint32_t bank_size_ = 0;
    std::optional<mapper_registers> mapper_;
    std::array<bool, memory_map::PAGES> register_pages_{};
    // What restart() puts back besides the memory.
    struct switching_state {
        uint8_t paging = 0;
        bool paging_locked = false;
        msx_devices msx;
        std::array<uint8_t, 4> secondary{};
        uint8_t top_slot = 0;
        bool expanded_slot_at_top = false;
        bank_state banks = UNKNOWN_BANKS;  // the mapper's
    };
    switching_state start_;
};

}  // namespace dir80_host
