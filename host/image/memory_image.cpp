// SPDX-License-Identifier: MIT
#include "image/memory_image.h"

#include <algorithm>

#include "errors.h"
#include "image/numbers.h"

namespace dir80_host {

memory_image::memory_image() : bytes_(SIZE), loaded_(SIZE) {}

void memory_image::load(uint32_t origin, const uint8_t* data, size_t count, const std::string& file,
                        const std::string& where) {
    if (count == 0) return;
    if (origin >= SIZE || count > SIZE - origin) {
        throw input_error(where + ": the data at " + hex16(origin) + " (" + std::to_string(count) +
                          " bytes) runs past 0xffff, the end of the 64 KiB address space");
    }
    const uint32_t end = origin + static_cast<uint32_t>(count);
    for (uint32_t address = origin; address < end; ++address) {
        if (!loaded_[address]) continue;
        const auto span = std::find_if(spans_.begin(), spans_.end(), [&](const loaded_span& s) {
            return s.origin <= address && address < s.end;
        });
        const std::string& earlier = files_[span->file];
        const std::string other = earlier == file ? "earlier data of the same file" : earlier;
        throw input_error(where + ": the byte at " + hex16(address) + " overlaps " + other);
    }

    auto known = std::find(files_.begin(), files_.end(), file);
    if (known == files_.end()) known = files_.insert(files_.end(), file);
    spans_.push_back({origin, end, static_cast<size_t>(known - files_.begin())});
    std::copy(data, data + count, bytes_.begin() + origin);
    for (uint32_t address = origin; address < end; ++address) loaded_[address] = true;
    lowest_ = std::min(lowest_, origin);
    highest_ = std::max(highest_, end - 1);
}

std::optional<uint32_t> memory_image::next_loaded(uint32_t from) const {
    for (uint32_t address = from; address <= highest_ && address < SIZE; ++address) {
        if (loaded_[address]) return address;
    }
    return std::nullopt;
}

}  // namespace dir80_host
