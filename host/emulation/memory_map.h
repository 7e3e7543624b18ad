// SPDX-License-Identifier: MIT
// A machine's memory as the processor sees it: physical stores (a ROM, the
// RAM, a bank, a cartridge) cut into 1 KiB pages, and a table of which
// store page each of the processor's 64 pages shows. Pages that fine serve
// every scheme that maps memory: the 16 KiB slots and banks, MegaROM
// mappers' 8 KiB pages, the Sega mapper's fixed first 1 KiB. Every byte the
// processor reaches has a physical place, and the writes that changed a
// byte are kept by place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dir80_host {

// Where a byte is: which store, and how far into it.
struct physical_place {
    uint16_t store;
    uint32_t offset;
    bool operator==(const physical_place& other) const {
        return store == other.store && offset == other.offset;
    }
};

class memory_map {
public:
    static constexpr uint32_t PAGE_BITS = 10;
    static constexpr uint32_t PAGE_SIZE = 1u << PAGE_BITS;
    static constexpr uint32_t PAGE_MASK = PAGE_SIZE - 1;
    static constexpr uint32_t PAGES = 0x10000u >> PAGE_BITS;

    memory_map();

    // Adds a store of size bytes (whole pages), zero-filled, and returns its
    // number. Writes to a store that is not writable go nowhere.
    uint16_t add_store(std::string name, uint32_t size, bool writable);
    // The store's bytes, to fill before a run.
    uint8_t* bytes_of(uint16_t number) { return bytes_.data() + stores_[number].first; }
    const uint8_t* bytes_of(uint16_t number) const {
        return bytes_.data() + stores_[number].first;
    }
    const std::string& name_of(uint16_t number) const { return stores_[number].name; }
    uint32_t size_of(uint16_t number) const { return stores_[number].size; }

    // Shows count pages of store, from its byte offset on, at the
    // processor's pages from first_page on; read_only keeps writes out
    // there even where the store takes them.
    void show(uint32_t first_page, uint32_t count, uint16_t number, uint32_t offset,
              bool read_only = false);
    // Shows nothing there: reads give the idle bus's 0xff, writes go nowhere.
    void show_nothing(uint32_t first_page, uint32_t count);

    uint8_t read(uint16_t address) const { return read_[address >> PAGE_BITS][address & PAGE_MASK]; }
    // Returns true when the write changed a byte.
    bool write(uint16_t address, uint8_t value) {
        uint8_t* page = write_[address >> PAGE_BITS];
        if (page == nullptr) return false;
        const uint32_t offset = address & PAGE_MASK;
        const size_t index = static_cast<size_t>(page - bytes_.data()) + offset;
        if (page[offset] == value || (!protected_.empty() && protected_[index] != 0)) return false;
        page[offset] = value;
        if (changed_[index] == 0) {
            changed_[index] = 1;
            changed_list_.push_back(static_cast<uint32_t>(index));
        }
        return true;
    }

    // Sets the byte at place as the machine's own setting rather than the
    // program's write: changed() does not tell of it, restore() undoes it.
    void poke(const physical_place& place, uint8_t value);
    // No write changes the byte at place, whatever address shows it.
    void protect(const physical_place& place);
    // Keeps the bytes and what every page shows, for restore(); no store
    // may be added after it.
    void keep_as_start();
    // Back to what keep_as_start() kept, in time proportional to the bytes
    // written since.
    void restore();

    physical_place place_of(uint16_t address) const;
    // Whether a write has changed the byte at place since the store was filled.
    bool changed(const physical_place& place) const {
        return changed_[stores_[place.store].first + place.offset] != 0;
    }

private:
    struct store_info {
        std::string name;
        uint32_t first;  // into bytes_
        uint32_t size;
        bool writable;
    };
    std::vector<store_info> stores_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> changed_;  // per byte of bytes_
    std::vector<uint32_t> changed_list_;  // the bytes changed_ marks, in turn
    std::vector<uint32_t> poked_list_;
    std::vector<uint8_t> protected_;  // per byte of bytes_; empty: none
    std::vector<uint8_t> start_bytes_;
    std::array<uint8_t*, PAGES> read_{};
    std::array<uint8_t*, PAGES> write_{};
    std::array<physical_place, PAGES> places_{};
    std::array<uint8_t*, PAGES> start_read_{};
    std::array<uint8_t*, PAGES> start_write_{};
    std::array<physical_place, PAGES> start_places_{};
    uint16_t nothing_ = 0;  // a page of 0xff that no write reaches
};

}  // namespace dir80_host
