// SPDX-License-Identifier: MIT
#include "emulation/machine.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr uint32_t SPECTRUM128_BANKS = 8;
constexpr uint32_t PAGES_OF_16K = machine::PAGE_SIZE / memory_map::PAGE_SIZE;
constexpr uint16_t IM1_HANDLER = 0x0038;
constexpr uint16_t BDOS = 0x0005;
constexpr uint8_t RET = 0xc9;
constexpr uint32_t MSX_FIRST_STUB = 2;  // 0x0000 and 0x0001 hold the word a return pops
constexpr uint8_t MSX_CARTRIDGE_SLOT = 1;
constexpr uint8_t MSX_RAM_SLOT = 3;  // expanded: the RAM is in 3-0

bool loads_any(const memory_image& image, uint32_t first, uint32_t count) {
    const std::optional<uint32_t> next = image.next_loaded(first);
    return next && *next < first + count;
}

// The image's bytes from first to last into a store that starts at the
// address base.
void copy_image(const memory_image& image, uint32_t first, uint32_t last, uint8_t* store,
                uint32_t base) {
    for (uint32_t address = first; address <= last; ++address) {
        if (image.loaded(address)) store[address - base] = image.byte(address);
    }
}

}  // namespace

machine::machine(const memory_image& image, const machine_setup& setup)
    : kind_(setup.kind), paging_(setup.paging) {
    image_pages_.fill(-1);
    switch (kind_) {
        case machine_kind::plain:
            build_plain(image, setup);
            break;
        case machine_kind::spectrum48:
        case machine_kind::spectrum128:
            build_spectrum(image, setup);
            break;
        case machine_kind::msx:
            build_msx(image, setup);
            break;
    }
    if (setup.banked) build_banks(setup);
    // Read-only is a property of the physical byte, so that a bank shown at
    // a second address is protected there too.
    for (const address_range& range : setup.read_only) {
        for (uint32_t address = range.first; address <= range.last; ++address) {
            memory_.protect(image_place(static_cast<uint16_t>(address)));
        }
    }
    memory_.keep_as_start();
    start_ = {paging_,
              paging_locked_,
              msx_,
              secondary_,
              top_slot_,
              expanded_slot_at_top_,
              mapper_ ? mapper_->state() : UNKNOWN_BANKS};
}

void machine::restart() {
    memory_.restore();
    paging_ = start_.paging;
    paging_locked_ = start_.paging_locked;
    msx_ = start_.msx;
    secondary_ = start_.secondary;
    top_slot_ = start_.top_slot;
    expanded_slot_at_top_ = start_.expanded_slot_at_top;
    if (mapper_) {
        for (size_t slot = 0; slot < MAX_SLOTS; ++slot) mapper_->hold(slot, start_.banks[slot]);
    }
    changed_since_mark_ = false;
}

void machine::start_in(const bank_state& banks) {
    if (mapper_) {
        bool any = false;
        for (size_t slot = 0; slot < mapper_->switching().slots.size(); ++slot) {
            if (banks[slot] == NO_BANK) continue;
            mapper_->hold(slot, banks[slot]);
            any = true;
        }
        if (any) map_banks();
        return;
    }
    // The 128K's bank at 0xc000 is the low bits of its port 0x7ffd.
    if (kind_ == machine_kind::spectrum128 && !bank_stores_.empty() && banks[2] != NO_BANK) {
        paging_ = static_cast<uint8_t>((paging_ & ~7u) | (static_cast<uint32_t>(banks[2]) & 7u));
        map_spectrum128(paging_);
    }
}

// The place of the image's byte for address, or where address shows now
// when the image holds none there.
physical_place machine::image_place(uint16_t address) const {
    const int32_t page = image_pages_[address >> memory_map::PAGE_BITS];
    if (page < 0) return memory_.place_of(address);
    return {static_cast<uint16_t>(page >> 16),
            static_cast<uint32_t>(page & 0xffff) * memory_map::PAGE_SIZE +
                (address & memory_map::PAGE_MASK)};
}

void machine::image_in(uint32_t first_page, uint32_t count, uint16_t store, uint32_t offset) {
    for (uint32_t i = 0; i < count; ++i) {
        image_pages_[first_page + i] =
            static_cast<int32_t>(store) << 16 |
            static_cast<int32_t>(offset / memory_map::PAGE_SIZE + i);
    }
}

// All RAM; an MSX program's BIOS page and the pages its cartridge fills
// are ROM, so that a program that clears memory through a pointer it has
// not set up yet leaves the BIOS and itself intact.
void machine::build_plain(const memory_image& image, const machine_setup& setup) {
    const uint16_t ram = memory_.add_store("RAM", memory_image::SIZE, true);
    plain_ram_ = ram;
    uint8_t* bytes = memory_.bytes_of(ram);
    copy_image(image, 0, memory_image::SIZE - 1, bytes, 0);
    if (setup.cpm_program && !image.loaded(BDOS)) {
        // A ret where the BDOS is entered, and after it the word that says
        // where the BDOS starts, which programs take as the top of their memory.
        bytes[BDOS] = RET;
        if (!image.loaded(BDOS + 1) && !image.loaded(BDOS + 2)) bytes[BDOS + 2] = 0xff;
    }
    for (uint32_t page = 0; page < 4; ++page) {
        const bool rom = setup.msx_program &&
                         (page == 0 || loads_any(image, page * PAGE_SIZE, PAGE_SIZE));
        memory_.show(page * PAGES_OF_16K, PAGES_OF_16K, ram, page * PAGE_SIZE, rom);
    }
    if (setup.msx_program) {
        for (uint32_t address = MSX_FIRST_STUB; address < PAGE_SIZE; ++address) {
            if (!image.loaded(address)) bytes[address] = RET;
        }
    }
    image_in(0, memory_map::PAGES, ram, 0);
}

// ROM at 0x0000, RAM above; the 128K's eight banks and its ROMs are stores
// of their own, paged through port 0x7ffd.
void machine::build_spectrum(const memory_image& image, const machine_setup& setup) {
    const bool big = kind_ == machine_kind::spectrum128;
    paging_locked_ = big && (setup.paging & 0x20u) != 0;
    two_roms_ = big && setup.other_rom.size() == PAGE_SIZE;
    roms_[0] = memory_.add_store("ROM 0", PAGE_SIZE, false);
    roms_[1] = two_roms_ ? memory_.add_store("ROM 1", PAGE_SIZE, false) : roms_[0];
    // The image shows the ROM that the paging selects.
    const uint16_t image_rom = roms_[two_roms_ ? (setup.paging >> 4 & 1u) : 0];
    if (two_roms_) {
        const uint16_t other = image_rom == roms_[0] ? roms_[1] : roms_[0];
        std::copy(setup.other_rom.begin(), setup.other_rom.end(), memory_.bytes_of(other));
    }
    copy_image(image, 0, PAGE_SIZE - 1, memory_.bytes_of(image_rom), 0);
    image_in(0, PAGES_OF_16K, image_rom, 0);
    const bool given_rom = setup.rom.size() == PAGE_SIZE;
    if (given_rom && !loads_any(image, 0, PAGE_SIZE)) {
        std::copy(setup.rom.begin(), setup.rom.end(), memory_.bytes_of(image_rom));
    }
    if (!loads_any(image, 0, PAGE_SIZE) && !given_rom) {
        stand_in_rom_ = true;
        for (const uint16_t rom : roms_) {
            memory_.bytes_of(rom)[IM1_HANDLER] = 0xfb;  // ei
            memory_.bytes_of(rom)[IM1_HANDLER + 1] = RET;
        }
    }
    if (!big) {
        const uint16_t ram = memory_.add_store("RAM", 3 * PAGE_SIZE, true);
        copy_image(image, PAGE_SIZE, memory_image::SIZE - 1, memory_.bytes_of(ram), PAGE_SIZE);
        memory_.show(0, PAGES_OF_16K, roms_[0], 0);
        memory_.show(PAGES_OF_16K, 3 * PAGES_OF_16K, ram, 0);
        image_in(PAGES_OF_16K, 3 * PAGES_OF_16K, ram, 0);
        return;
    }
    for (uint32_t bank = 0; bank < SPECTRUM128_BANKS; ++bank) {
        banks_[bank] = memory_.add_store("bank " + std::to_string(bank), PAGE_SIZE, true);
        if (setup.banks[bank].size() == PAGE_SIZE) {
            std::copy(setup.banks[bank].begin(), setup.banks[bank].end(),
                      memory_.bytes_of(banks_[bank]));
        }
    }
    const uint32_t shown_at_top = setup.shown_bank ? (*setup.shown_bank & 7u) : (setup.paging & 7u);
    const std::array<uint32_t, 3> shown = {5, 2, shown_at_top};
    for (uint32_t slot = 1; slot < 4; ++slot) {
        const uint16_t bank = banks_[shown[slot - 1]];
        copy_image(image, slot * PAGE_SIZE, slot * PAGE_SIZE + PAGE_SIZE - 1,
                   memory_.bytes_of(bank), slot * PAGE_SIZE);
        image_in(slot * PAGES_OF_16K, PAGES_OF_16K, bank, 0);
    }
    map_spectrum128(paging_);
}

const uint8_t* machine::ram_bank(uint32_t bank) const {
    if (kind_ != machine_kind::spectrum128 || bank >= SPECTRUM128_BANKS) return nullptr;
    return memory_.bytes_of(banks_[bank]);
}

void machine::map_spectrum128(uint8_t paging) {
    memory_.show(0, PAGES_OF_16K, roms_[two_roms_ ? (paging >> 4 & 1u) : 0], 0);
    memory_.show(PAGES_OF_16K, PAGES_OF_16K, banks_[5], 0);
    memory_.show(2 * PAGES_OF_16K, PAGES_OF_16K, banks_[2], 0);
    memory_.show(3 * PAGES_OF_16K, PAGES_OF_16K, banks_[paging & 7u], 0);
}

// Slot 0 holds the BIOS: the image's bytes from 0x0000 where it loads any
// there, else the setup's; and what the setup gives for its page 2. Slot 1
// holds the cartridge, slot 3-0 the 64 KiB of RAM, with the image's other
// bytes at their addresses.
void machine::build_msx(const memory_image& image, const machine_setup& setup) {
    for (auto& slot : slot_pages_) {
        for (auto& secondary : slot) secondary.fill(-1);
    }
    const auto place = [&](uint8_t slot, uint8_t secondary, uint32_t page, uint16_t store,
                           uint32_t store_page) {
        slot_pages_[slot][secondary][page] = static_cast<int32_t>(store) << 8 |
                                             static_cast<int32_t>(store_page);
    };
    const bool image_bios = loads_any(image, 0, PAGE_SIZE);
    const uint16_t bios = memory_.add_store("BIOS", 2 * PAGE_SIZE, false);
    std::fill_n(memory_.bytes_of(bios), 2 * PAGE_SIZE, 0xff);
    if (image_bios) {
        copy_image(image, 0, 2 * PAGE_SIZE - 1, memory_.bytes_of(bios), 0);
        image_in(0, 2 * PAGES_OF_16K, bios, 0);
    } else {
        std::copy_n(setup.msx_bios.begin(), std::min<size_t>(setup.msx_bios.size(), 2 * PAGE_SIZE),
                    memory_.bytes_of(bios));
    }
    place(0, 0, 0, bios, 0);
    if (image_bios || setup.msx_bios.size() > PAGE_SIZE) place(0, 0, 1, bios, 1);
    if (setup.msx_slot0_page2.size() == PAGE_SIZE) {
        const uint16_t beside = memory_.add_store("BIOS page 2", PAGE_SIZE, false);
        std::copy(setup.msx_slot0_page2.begin(), setup.msx_slot0_page2.end(),
                  memory_.bytes_of(beside));
        place(0, 0, 2, beside, 0);
    }

    const uint16_t ram = memory_.add_store("RAM", memory_image::SIZE, true);
    msx_ram_ = ram;
    std::vector<bool> in_rom(memory_image::SIZE, false);
    for (uint32_t address = 0; address < 2 * PAGE_SIZE && image_bios; ++address) in_rom[address] = true;
    if (setup.cartridge) {
        const uint16_t cartridge = memory_.add_store("cartridge", memory_image::SIZE, false);
        std::fill_n(memory_.bytes_of(cartridge), memory_image::SIZE, 0xff);
        copy_image(image, setup.cartridge->first, setup.cartridge->last,
                   memory_.bytes_of(cartridge), 0);
        for (uint32_t page = setup.cartridge->first / PAGE_SIZE;
             page <= setup.cartridge->last / PAGE_SIZE; ++page) {
            place(MSX_CARTRIDGE_SLOT, 0, page, cartridge, page);
        }
        for (uint32_t address = setup.cartridge->first; address <= setup.cartridge->last;
             ++address) {
            in_rom[address] = true;
        }
        const uint32_t first_page = setup.cartridge->first / memory_map::PAGE_SIZE;
        image_in(first_page, setup.cartridge->last / memory_map::PAGE_SIZE - first_page + 1,
                 cartridge, first_page * memory_map::PAGE_SIZE);
    }
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (image.loaded(address) && !in_rom[address]) {
            memory_.bytes_of(ram)[address] = image.byte(address);
            image_pages_[address >> memory_map::PAGE_BITS] =
                static_cast<int32_t>(ram) << 16 |
                static_cast<int32_t>(address >> memory_map::PAGE_BITS);
        }
    }
    expanded_[MSX_RAM_SLOT] = true;
    for (uint32_t page = 0; page < 4; ++page) place(MSX_RAM_SLOT, 0, page, ram, page);
    map_msx();
}

void machine::return_from_msx_hooks(const memory_image& image) {
    constexpr uint32_t FIRST_HOOK = 0xfd9a, LAST_HOOK_BYTE = 0xffc9;
    if (kind_ != machine_kind::msx) return;
    for (uint32_t address = FIRST_HOOK; address <= LAST_HOOK_BYTE; ++address) {
        if (!image.loaded(address)) memory_.poke({msx_ram_, address}, RET);
    }
}

// Each 16 KiB page shows what its primary slot, and in an expanded slot its
// secondary slot, holds there; nothing where the slot is empty.
void machine::map_msx() {
    const uint32_t primary = msx_.slot_register();
    for (uint32_t page = 0; page < 4; ++page) {
        const uint32_t slot = (primary >> (2 * page)) & 3u;
        const uint32_t selects = secondary_[slot];
        const uint32_t secondary = expanded_[slot] ? (selects >> (2 * page)) & 3u : 0u;
        const int32_t shown = slot_pages_[slot][secondary][page];
        if (shown < 0) {
            memory_.show_nothing(page * PAGES_OF_16K, PAGES_OF_16K);
        } else {
            memory_.show(page * PAGES_OF_16K, PAGES_OF_16K, static_cast<uint16_t>(shown >> 8),
                         static_cast<uint32_t>(shown & 0xff) * PAGE_SIZE);
        }
    }
    top_slot_ = static_cast<uint8_t>((primary >> 6) & 3u);
    expanded_slot_at_top_ = expanded_[top_slot_];
    if (mapper_) map_banks();
}

// The 128K's banks are its RAM as paged already: they are only named. A
// mapper's banks are one store of ROM, shown slot by slot as its registers
// say.
void machine::build_banks(const machine_setup& setup) {
    const banked_image& banked = *setup.banked;
    if (banked.switching.mapper == mapper_kind::spectrum128) {
        if (kind_ != machine_kind::spectrum128) return;
        for (uint32_t bank = 0; bank < SPECTRUM128_BANKS; ++bank)
            bank_stores_.emplace_back(banks_[bank], bank);
        bank_size_ = PAGE_SIZE;
        return;
    }
    if (kind_ != machine_kind::plain && kind_ != machine_kind::msx) return;
    const uint16_t store =
        memory_.add_store("banks", static_cast<uint32_t>(banked.bytes.size()), false);
    std::copy(banked.bytes.begin(), banked.bytes.end(), memory_.bytes_of(store));
    bank_stores_.emplace_back(store, 0);
    bank_size_ = banked.bank_size;
    mapper_.emplace(banked.switching, setup.start_banks);
    for (uint32_t page = 0; page < memory_map::PAGES; ++page) {
        register_pages_[page] =
            mapper_->registers_in(static_cast<uint16_t>(page << memory_map::PAGE_BITS));
    }
    // The Sega machine's 8 KiB of RAM shows again at 0xe000, where the
    // mapper's registers are: a program reads back what it wrote to them.
    if (banked.switching.mapper == mapper_kind::sega && kind_ == machine_kind::plain) {
        constexpr uint32_t RAM = 0xc000, MIRROR = 0xe000, RAM_SIZE = 0x2000;
        memory_.show(MIRROR >> memory_map::PAGE_BITS, RAM_SIZE >> memory_map::PAGE_BITS, plain_ram_,
                     RAM);
    }
    if (kind_ == machine_kind::msx) {
        map_msx();
    } else {
        map_banks();
    }
}

// Each slot shows the bank its register chose, or nothing; on the MSX only
// where the cartridge's slot is selected. The Sega mapper's first KiB is
// bank 0's whatever slot 0 holds, so that the vectors stay.
void machine::map_banks() {
    const std::vector<bank_slot>& slots = mapper_->switching().slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        const bank_slot& slot = slots[i];
        if (!cartridge_at(slot.first)) continue;
        const uint32_t first_page = slot.first >> memory_map::PAGE_BITS;
        const uint32_t count = slot.size >> memory_map::PAGE_BITS;
        const bank_id bank = mapper_->held(i);
        if (bank == NO_BANK) {
            memory_.show_nothing(first_page, count);
        } else {
            memory_.show(first_page, count, bank_stores_.front().first,
                         static_cast<uint32_t>(index_of(bank)) * bank_size_);
        }
    }
    if (mapper_->switching().mapper == mapper_kind::sega)
        memory_.show(0, 1, bank_stores_.front().first, 0);
}

bool machine::cartridge_at(uint32_t address) const {
    if (kind_ != machine_kind::msx) return true;
    const uint32_t page = address / PAGE_SIZE;
    return ((static_cast<uint32_t>(msx_.slot_register()) >> (2 * page)) & 3u) == MSX_CARTRIDGE_SLOT;
}

// A store to a mapper's register switches its slot, where the cartridge is
// the one that sees the write.
void machine::switch_bank(uint16_t address, uint8_t value) {
    if (!cartridge_at(address)) return;
    if (mapper_->store(address, value) < 0) return;
    changed_since_mark_ = true;
    map_banks();
}

bool machine::bank_byte_changed(const bank_byte& byte) const {
    for (const auto& [store, first] : bank_stores_) {
        const uint32_t offset =
            (static_cast<uint32_t>(byte.bank) - first) * bank_size_ + byte.offset;
        if (static_cast<uint32_t>(byte.bank) >= first && offset < memory_.size_of(store)) {
            return memory_.changed({store, offset});
        }
    }
    return false;
}

bank_state machine::banks_held() const {
    if (mapper_) return mapper_->state();
    bank_state state = UNKNOWN_BANKS;
    if (kind_ == machine_kind::spectrum128 && !bank_stores_.empty()) {
        state = {5, 2, static_cast<bank_id>(paging_ & 7u), NO_BANK};
    }
    return state;
}

// 0xffff of an expanded slot shown at page 3 is its secondary slot
// register, which reads back inverted.
void machine::select_secondary(uint8_t value) {
    if (secondary_[top_slot_] != value) changed_since_mark_ = true;
    secondary_[top_slot_] = value;
    map_msx();
}

// No device answers on the plain machine. A Spectrum's keyboard port (any
// even port) reads 0xff with no key pressed and no tape signal, and
// unattached ports read the idle bus, 0xff as well. An MSX decodes the low
// byte of the port alone.
uint8_t machine::read_port(uint16_t port) {
    if (kind_ == machine_kind::msx) return msx_.read(static_cast<uint8_t>(port));
    return 0xff;
}

// The 128K decodes its paging port from A15 and A1 low; bit 5 locks the
// paging until the next reset.
void machine::write_port(uint16_t port, uint8_t value) {
    if (kind_ == machine_kind::msx) {
        const uint8_t slots = msx_.slot_register();
        msx_.write(static_cast<uint8_t>(port), value);
        if (msx_.slot_register() != slots) map_msx();
        return;
    }
    if (kind_ != machine_kind::spectrum128 || (port & 0x8002u) != 0 || paging_locked_) return;
    if (value == paging_) return;
    paging_locked_ = (value & 0x20u) != 0;
    changed_since_mark_ = true;
    paging_ = value;
    map_spectrum128(paging_);
}

std::vector<uint16_t> machine::changed_addresses() const {
    std::vector<uint16_t> result;
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (image_pages_[address >> memory_map::PAGE_BITS] < 0) continue;
        if (memory_.changed(image_place(static_cast<uint16_t>(address)))) {
            result.push_back(static_cast<uint16_t>(address));
        }
    }
    return result;
}

}  // namespace dir80_host
