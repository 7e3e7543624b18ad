// SPDX-License-Identifier: MIT
// The memory and ports one run of the emulator sees. Memory is 16 KiB
// pages: all RAM on the plain machine; ROM at 0x0000 and RAM above on a
// Spectrum, whose 128K model pages RAM banks and its two ROMs through port
// 0x7ffd. The user may declare more ROM, byte by byte. What is ROM is a
// property of the physical byte (a ROM page, or a RAM bank and an offset),
// never of the address it is reached by, so that a bank paged in at a second
// address is protected there too. Every run starts from the image's bytes
// and writes to its own copy, so the image itself never changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "emulation/machine_kind.h"
#include "image/address_range.h"
#include "image/memory_image.h"

namespace dir80_host {

// What a machine starts as beyond the image's bytes.
struct machine_setup {
    machine_kind kind = machine_kind::plain;
    // A CP/M program: 0x0005 (BDOS) returns at once; reaching 0x0000 (the
    // warm boot) ends the run.
    bool cpm_program = false;
    // An MSX cartridge: calls into the BIOS (0x0002-0x3fff where the image
    // holds nothing) return at once; reaching 0x0000, the BIOS's reset, ends
    // the run, and a return from the entry with the stack at 0x0000 goes there.
    // The BIOS's page and the pages the cartridge fills are ROM.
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
    // Addresses whose bytes, as the image shows them there, no write
    // changes: a ROM dump that probes for RAM by writing must not overwrite
    // itself, through whatever address paging shows those bytes at.
    std::vector<address_range> read_only;
};

class machine {
public:
    static constexpr uint32_t PAGE_SIZE = 0x4000;

    machine(const memory_image& image, const machine_setup& setup);

    machine_kind kind() const { return kind_; }

    uint8_t read(uint16_t address) const { return read_[address >> 14][address & 0x3fff]; }
    void write(uint16_t address, uint8_t value) {
        const uint32_t slot = address >> 14;
        uint8_t* page = write_[slot];
        if (page == nullptr) return;  // ROM
        const uint32_t offset = address & 0x3fffu;
        if (read_only_pages_[slot] != nullptr && read_only_pages_[slot][offset] != 0) return;
        if (page[offset] == value) return;
        page[offset] = value;
        uint8_t& changed = changed_pages_[slot][offset];
        if (changed == 0) {
            changed = 1;
            changed_bytes_.push_back(mapped_[slot] * PAGE_SIZE + offset);
        }
        changed_since_mark_ = true;
    }

    // Back to the state the machine was made in, for the next run: in time
    // proportional to the bytes the last run changed.
    void restart();

    uint8_t read_port(uint16_t port) const;
    void write_port(uint16_t port, uint8_t value);

    // True when the page holding address is the one the image shows there.
    bool shows_image(uint16_t address) const { return as_loaded_[address >> 14]; }

    // Whether any byte or the paging changed since the last mark.
    bool changed_since_mark() const { return changed_since_mark_; }
    void mark() { changed_since_mark_ = false; }

    // The 128K's port 0x7ffd as last written.
    uint8_t paging() const { return paging_; }

    // Each address whose byte in the image's own pages a write changed.
    std::vector<uint16_t> changed_addresses() const;

    // True when a Spectrum's image holds no ROM, so a stand-in serves the
    // interrupt: ei and ret at 0x0038.
    bool stand_in_rom() const { return stand_in_rom_; }

private:
    // The 128K's eight banks and two ROMs; the other machines use four.
    static constexpr uint32_t MAX_PAGES = 10;

    void map(uint8_t paging);
    uint32_t store_page(uint32_t slot, uint8_t paging) const;
    uint8_t* page(uint32_t index) { return store_.data() + index * PAGE_SIZE; }

    machine_kind kind_;
    std::vector<uint8_t> store_;          // every page of the machine, in turn
    std::vector<uint8_t> initial_store_;  // store_ as the machine was made
    std::vector<uint8_t> changed_store_;  // per byte of store_: a write changed it
    std::vector<uint32_t> changed_bytes_;      // the bytes of store_ marked there
    std::vector<uint8_t> read_only_;           // per byte of store_: declared ROM; empty: none
    std::array<bool, MAX_PAGES> rom_pages_{};  // the pages of store_ that are ROM
    std::array<uint8_t*, 4> read_{};
    std::array<uint8_t*, 4> write_{};
    std::array<uint8_t*, 4> changed_pages_{};
    std::array<const uint8_t*, 4> read_only_pages_{};
    std::array<uint32_t, 4> mapped_{};  // the store page each slot shows now
    std::array<bool, 4> as_loaded_{};
    std::array<uint32_t, 4> image_pages_{};  // the store page the image shows in each slot
    uint8_t initial_paging_ = 0;
    uint8_t paging_ = 0;
    bool initial_paging_locked_ = false;
    bool paging_locked_ = false;
    bool changed_since_mark_ = false;
    bool two_roms_ = false;
    bool stand_in_rom_ = false;
};

}  // namespace dir80_host
