// SPDX-License-Identifier: MIT
#include "analysis/jump_rows.h"

#include <algorithm>

namespace dir80_host {

namespace {

constexpr uint8_t JP = 0xc3;
constexpr uint8_t NOP = 0x00;
constexpr uint32_t JP_SIZE = 3;
constexpr uint32_t PADDED_STEP = 4;

uint16_t target_at(const memory_image& image, uint32_t jump) {
    return static_cast<uint16_t>(image.byte(static_cast<uint16_t>(jump + 1)) |
                                 image.byte(static_cast<uint16_t>(jump + 2)) << 8);
}

// The stub's bytes before its jp, as one number to compare.
uint32_t stub_of(const memory_image& image, uint32_t entry, uint32_t length) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i)
        value = value << 8 | image.byte(static_cast<uint16_t>(entry + i));
    return value;
}

bool takes_row(const memory_image& image, const jump_row& row) {
    if (row.entries < MIN_JUMP_ROW) return false;
    const uint32_t end = row.first + row.entries * row.step;
    const uint32_t stub = row.jump_at;
    bool differ = false;
    const uint16_t one = target_at(image, row.first + stub);
    const uint32_t one_stub = stub_of(image, row.first, stub);
    for (uint32_t entry = row.first; entry < end; entry += row.step) {
        const uint16_t target = target_at(image, entry + stub);
        if (target != one || stub_of(image, entry, stub) != one_stub) differ = true;
        if (target >= row.first && target < end) {
            const uint32_t offset = (target - row.first) % row.step;
            if (offset != 0 && offset != stub) return false;
        }
    }
    return differ;
}

class row_finder {
public:
    row_finder(const memory_image& image, const row_probe& probe)
        : image_(image),
          probe_(probe),
          jump_(memory_image::SIZE, false),
          seen_(memory_image::SIZE, false) {
        std::vector<uint16_t> searched;
        if (!probe.jump_opcodes) {
            for (uint32_t at = 0; at < memory_image::SIZE; ++at) {
                if (image.byte(at) == JP && image.loaded(static_cast<uint16_t>(at))) {
                    searched.push_back(static_cast<uint16_t>(at));
                }
            }
        }
        for (const uint16_t address : probe.jump_opcodes ? *probe.jump_opcodes : searched) {
            const uint32_t at = address;
            if (at + JP_SIZE > memory_image::SIZE) continue;
            bool usable = probe.decoded_jump && probe.decoded_jump(address);
            if (!usable) {
                usable = true;
                for (uint32_t i = 0; i < JP_SIZE && usable; ++i) {
                    const auto byte = static_cast<uint16_t>(at + i);
                    usable = image.loaded(byte) && probe.free(byte);
                }
            }
            jump_[at] = usable && probe.may_be_code(target_at(image, at));
            if (jump_[at]) jumps_.push_back(at);
        }
    }

    std::vector<jump_row> rows() {
        scan(JP_SIZE, 0, false);
        scan(PADDED_STEP, 0, true);
        if (probe_.straight) {
            for (uint32_t step = JP_SIZE + 1; step <= MAX_STUB; ++step) {
                scan(step, step - JP_SIZE, false);
            }
        }
        return kept();
    }

private:
    int padding_at(uint32_t at) const {
        if (at >= memory_image::SIZE) return -1;
        const auto address = static_cast<uint16_t>(at);
        return image_.loaded(address) && probe_.free(address) ? image_.byte(address) : -1;
    }

    bool stub_fits(uint32_t entry, uint32_t length) const {
        if (entry + length + JP_SIZE > memory_image::SIZE) return false;
        bool only_nops = true;
        for (uint32_t i = 0; i < length; ++i) {
            const auto address = static_cast<uint16_t>(entry + i);
            if (!image_.loaded(address)) return false;
            only_nops = only_nops && image_.byte(address) == NOP;
        }
        // A nop before each jp is padding of the row before, not a stub.
        return !only_nops && probe_.straight(static_cast<uint16_t>(entry), length);
    }

    // Each maximal run of entries in step is weighed once, from the first
    // usable jp that no run of this step has taken, so that a long fill of
    // 0xc3 costs no more than a short one and the work follows the jps.
    void scan(uint32_t step, uint32_t jump_at, bool padded) {
        for (const uint32_t jump : jumps_) seen_[jump] = false;
        for (const uint32_t jump : jumps_) {
            if (seen_[jump] || jump < jump_at) continue;
            const uint32_t at = jump - jump_at;
            const int padding = padded ? padding_at(at + JP_SIZE) : 0;
            uint32_t entries = 0;
            for (;;) {
                const uint32_t entry = at + entries * step;
                if (entry + step > memory_image::SIZE || !jump_[entry + jump_at]) break;
                if (padded && (padding < 0 || padding_at(entry + JP_SIZE) != padding)) break;
                if (jump_at > 0 && !stub_fits(entry, jump_at)) break;
                seen_[entry + jump_at] = true;
                ++entries;
            }
            const jump_row row{static_cast<uint16_t>(at), entries, step, jump_at};
            if (takes_row(image_, row)) found_.push_back(row);
        }
    }

    std::vector<jump_row> kept() {
        std::sort(found_.begin(), found_.end(), [](const jump_row& a, const jump_row& b) {
            if (a.entries != b.entries) return a.entries > b.entries;
            if (a.first != b.first) return a.first < b.first;
            if (a.step != b.step) return a.step < b.step;
            return a.jump_at < b.jump_at;
        });
        std::vector<bool> taken(memory_image::SIZE, false);
        std::vector<jump_row> rows;
        for (const jump_row& row : found_) {
            const uint32_t end = row.first + row.entries * row.step;
            bool overlaps = false;
            for (uint32_t at = row.first; at < end && !overlaps; ++at) overlaps = taken[at];
            if (overlaps) continue;
            for (uint32_t at = row.first; at < end; ++at) taken[at] = true;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(),
                  [](const jump_row& a, const jump_row& b) { return a.first < b.first; });
        return rows;
    }

    const memory_image& image_;
    const row_probe& probe_;
    std::vector<bool> jump_;       // per address: a usable jp whose target may be code
    std::vector<uint32_t> jumps_;  // the addresses of jump_, ascending
    std::vector<bool> seen_;       // per jp: taken by a run of the step scanned
    std::vector<jump_row> found_;
};

}  // namespace

std::vector<jump_row> find_jump_rows(const memory_image& image, const row_probe& probe) {
    return row_finder(image, probe).rows();
}

std::vector<jump_row> find_jump_rows(const memory_image& image,
                                     const std::function<bool(uint16_t)>& free,
                                     const std::function<bool(uint16_t)>& may_be_code) {
    return find_jump_rows(image, row_probe{free, may_be_code, nullptr, nullptr});
}

}  // namespace dir80_host
