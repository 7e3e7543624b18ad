// SPDX-License-Identifier: MIT
#include "emulation/memory_map.h"

#include <algorithm>

namespace dir80_host {

memory_map::memory_map() {
    nothing_ = add_store("nothing", PAGE_SIZE, false);
    std::fill_n(bytes_of(nothing_), PAGE_SIZE, 0xff);
    show_nothing(0, PAGES);
}

uint16_t memory_map::add_store(std::string name, uint32_t size, bool writable) {
    const uint32_t pages = (size + PAGE_MASK) >> PAGE_BITS;
    stores_.push_back({std::move(name), static_cast<uint32_t>(bytes_.size()), pages * PAGE_SIZE,
                       writable});
    bytes_.resize(bytes_.size() + pages * PAGE_SIZE, 0);
    changed_.resize(bytes_.size(), 0);
    // The bytes may have moved: every page points anew.
    for (uint32_t page = 0; page < PAGES; ++page) {
        if (read_[page] == nullptr) continue;
        const physical_place& place = places_[page];
        uint8_t* bytes = bytes_.data() + stores_[place.store].first + place.offset;
        read_[page] = bytes;
        if (write_[page] != nullptr) write_[page] = bytes;
    }
    return static_cast<uint16_t>(stores_.size() - 1);
}

void memory_map::show(uint32_t first_page, uint32_t count, uint16_t number, uint32_t offset,
                      bool read_only) {
    for (uint32_t i = 0; i < count && first_page + i < PAGES; ++i) {
        const uint32_t at = offset + i * PAGE_SIZE;
        if (at + PAGE_SIZE > stores_[number].size) {
            show_nothing(first_page + i, 1);
            continue;
        }
        places_[first_page + i] = {number, at};
        uint8_t* bytes = bytes_.data() + stores_[number].first + at;
        read_[first_page + i] = bytes;
        write_[first_page + i] = stores_[number].writable && !read_only ? bytes : nullptr;
    }
}

void memory_map::show_nothing(uint32_t first_page, uint32_t count) {
    for (uint32_t i = 0; i < count && first_page + i < PAGES; ++i) {
        places_[first_page + i] = {nothing_, 0};
        read_[first_page + i] = bytes_.data() + stores_[nothing_].first;
        write_[first_page + i] = nullptr;
    }
}

void memory_map::poke(const physical_place& place, uint8_t value) {
    const uint32_t index = stores_[place.store].first + place.offset;
    bytes_[index] = value;
    if (!start_bytes_.empty()) poked_list_.push_back(index);
}

void memory_map::protect(const physical_place& place) {
    if (protected_.empty()) protected_.assign(bytes_.size(), 0);
    protected_[stores_[place.store].first + place.offset] = 1;
}

void memory_map::keep_as_start() {
    start_bytes_ = bytes_;
    start_read_ = read_;
    start_write_ = write_;
    start_places_ = places_;
    for (const uint32_t index : changed_list_) changed_[index] = 0;
    changed_list_.clear();
}

void memory_map::restore() {
    for (const uint32_t index : changed_list_) {
        bytes_[index] = start_bytes_[index];
        changed_[index] = 0;
    }
    changed_list_.clear();
    for (const uint32_t index : poked_list_) bytes_[index] = start_bytes_[index];
    poked_list_.clear();
    read_ = start_read_;
    write_ = start_write_;
    places_ = start_places_;
}

physical_place memory_map::place_of(uint16_t address) const {
    const physical_place& page = places_[address >> PAGE_BITS];
    return {page.store, page.offset + (address & PAGE_MASK)};
}

}  // namespace dir80_host
