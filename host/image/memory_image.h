// SPDX-License-Identifier: MIT
// The target's 64 KiB address space as the inputs filled it. Only loaded
// bytes can be read; the rest is refused to the module, as unmapped memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dir80_host {

class memory_image {
public:
    static constexpr uint32_t SIZE = 0x10000;

    memory_image();

    // Places count bytes at origin. Throws input_error, naming where (a file,
    // or file:line), when they reach past 0xffff or overlap bytes loaded
    // before; the image is then unchanged. Overlaps are reported against the
    // file that loaded the earlier bytes.
    void load(uint32_t origin, const uint8_t* data, size_t count, const std::string& file,
              const std::string& where);

    bool loaded(uint32_t address) const { return address < SIZE && loaded_[address]; }
    // The byte at a loaded address.
    uint8_t byte(uint32_t address) const { return bytes_[address]; }

    bool empty() const { return lowest_ > highest_; }
    // The first and last loaded addresses; only when not empty.
    uint32_t lowest() const { return lowest_; }
    uint32_t highest() const { return highest_; }
    // The first loaded address at or after from, if any.
    std::optional<uint32_t> next_loaded(uint32_t from) const;

private:
    // The bytes each load placed, for the message of an overlap: a few
    // spans rather than a file number for every byte.
    struct loaded_span {
        uint32_t origin;
        uint32_t end;
        size_t file;  // into files_
    };

    std::vector<uint8_t> bytes_;
    std::vector<bool> loaded_;
    std::vector<loaded_span> spans_;
    std::vector<std::string> files_;
    uint32_t lowest_ = SIZE;
    uint32_t highest_ = 0;
};

}  // namespace dir80_host
