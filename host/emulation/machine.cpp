// SPDX-License-Identifier: MIT
#include "emulation/machine.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr uint32_t SPECTRUM128_BANKS = 8;
constexpr uint32_t FIRST_ROM_PAGE = SPECTRUM128_BANKS;  // the 128K's pages: banks, then ROMs
constexpr uint16_t IM1_HANDLER = 0x0038;
constexpr uint16_t BDOS = 0x0005;
constexpr uint8_t RET = 0xc9;
constexpr uint32_t MSX_FIRST_STUB = 2;  // 0x0000 and 0x0001 hold the word a return pops

bool loads_any(const memory_image& image, uint32_t first, uint32_t count) {
    const std::optional<uint32_t> next = image.next_loaded(first);
    return next && *next < first + count;
}

}  // namespace

machine::machine(const memory_image& image, const machine_setup& setup)
    : kind_(setup.kind),
      initial_paging_(setup.paging),
      paging_(setup.paging),
      initial_paging_locked_(setup.kind == machine_kind::spectrum128 &&
                             (setup.paging & 0x20u) != 0),
      paging_locked_(initial_paging_locked_) {
    const bool big = kind_ == machine_kind::spectrum128;
    two_roms_ = big && setup.other_rom.size() == PAGE_SIZE;
    const uint32_t pages = big ? FIRST_ROM_PAGE + (two_roms_ ? 2 : 1) : 4;
    store_.assign(pages * PAGE_SIZE, 0);
    changed_store_.assign(store_.size(), 0);

    if (big) {
        for (uint32_t bank = 0; bank < SPECTRUM128_BANKS; ++bank) {
            if (setup.banks[bank].size() == PAGE_SIZE) {
                std::copy(setup.banks[bank].begin(), setup.banks[bank].end(), page(bank));
            }
        }
        if (two_roms_) {
            const uint8_t other = static_cast<uint8_t>(paging_ ^ 0x10);
            std::copy(setup.other_rom.begin(), setup.other_rom.end(), page(store_page(0, other)));
        }
    }
    for (uint32_t slot = 0; slot < 4; ++slot) image_pages_[slot] = store_page(slot, paging_);
    if (big && setup.shown_bank) image_pages_[3] = *setup.shown_bank & 7u;
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (!image.loaded(address)) continue;
        page(image_pages_[address / PAGE_SIZE])[address % PAGE_SIZE] = image.byte(address);
    }

    if (setup.cpm_program && !image.loaded(BDOS)) page(image_pages_[0])[BDOS] = RET;
    // The 48K's ROM is its first page; the 128K's ROMs follow its banks.
    if (is_spectrum(kind_)) {
        for (uint32_t index = big ? FIRST_ROM_PAGE : 0; index < (big ? pages : 1); ++index) {
            rom_pages_[index] = true;
        }
    }
    if (setup.msx_program) {
        for (uint32_t address = MSX_FIRST_STUB; address < PAGE_SIZE; ++address) {
            if (!image.loaded(address)) page(image_pages_[0])[address] = RET;
        }
        // Writes to ROM go nowhere: a program that clears memory through a
        // pointer it has not set up yet leaves the BIOS and itself intact.
        rom_pages_[image_pages_[0]] = true;
        for (uint32_t slot = 1; slot < 4; ++slot) {
            if (loads_any(image, slot * PAGE_SIZE, PAGE_SIZE))
                rom_pages_[image_pages_[slot]] = true;
        }
    }
    if (!setup.read_only.empty()) {
        read_only_.assign(store_.size(), 0);
        for (const address_range& range : setup.read_only) {
            for (uint32_t address = range.first; address <= range.last; ++address) {
                const uint32_t slot = address / PAGE_SIZE;
                read_only_[image_pages_[slot] * PAGE_SIZE + address % PAGE_SIZE] = 1;
            }
        }
    }
    if (is_spectrum(kind_) && !loads_any(image, 0, PAGE_SIZE)) {
        stand_in_rom_ = true;
        uint8_t* rom = page(image_pages_[0]);
        rom[IM1_HANDLER] = 0xfb;      // ei
        rom[IM1_HANDLER + 1] = 0xc9;  // ret
    }
    initial_store_ = store_;
    map(paging_);
}

void machine::restart() {
    for (const uint32_t byte : changed_bytes_) {
        store_[byte] = initial_store_[byte];
        changed_store_[byte] = 0;
    }
    changed_bytes_.clear();
    paging_ = initial_paging_;
    paging_locked_ = initial_paging_locked_;
    changed_since_mark_ = false;
    map(paging_);
}

uint32_t machine::store_page(uint32_t slot, uint8_t paging) const {
    if (kind_ != machine_kind::spectrum128) return slot;
    switch (slot) {
        case 0:
            return FIRST_ROM_PAGE + (two_roms_ ? (paging >> 4 & 1u) : 0);
        case 1:
            return 5;
        case 2:
            return 2;
        default:
            return paging & 7u;
    }
}

void machine::map(uint8_t paging) {
    for (uint32_t slot = 0; slot < 4; ++slot) {
        const uint32_t index = store_page(slot, paging);
        read_[slot] = page(index);
        write_[slot] = rom_pages_[index] ? nullptr : page(index);
        changed_pages_[slot] = changed_store_.data() + index * PAGE_SIZE;
        read_only_pages_[slot] =
            read_only_.empty() ? nullptr : read_only_.data() + index * PAGE_SIZE;
        mapped_[slot] = index;
        as_loaded_[slot] = index == image_pages_[slot];
    }
}

// No device answers on the plain machine. A Spectrum's keyboard port (any
// even port) reads 0xff with no key pressed and no tape signal, and
// unattached ports read the idle bus, 0xff as well.
uint8_t machine::read_port(uint16_t) const { return 0xff; }

// The 128K decodes its paging port from A15 and A1 low; bit 5 locks the
// paging until the next reset.
void machine::write_port(uint16_t port, uint8_t value) {
    if (kind_ != machine_kind::spectrum128 || (port & 0x8002u) != 0 || paging_locked_) return;
    if (value == paging_) return;
    paging_locked_ = (value & 0x20u) != 0;
    changed_since_mark_ = true;
    paging_ = value;
    map(paging_);
}

std::vector<uint16_t> machine::changed_addresses() const {
    std::vector<uint16_t> result;
    for (const uint32_t byte : changed_bytes_) {
        // A bank the image shows at two addresses (bank 5 or 2 at 0xc000
        // too) changed at both.
        for (uint32_t slot = 0; slot < 4; ++slot) {
            if (image_pages_[slot] == byte / PAGE_SIZE) {
                result.push_back(static_cast<uint16_t>(slot * PAGE_SIZE + byte % PAGE_SIZE));
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace dir80_host
