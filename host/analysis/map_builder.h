// SPDX-License-Identifier: MIT
// Decoding and claiming instructions for one code map: what the tracer and
// the sweep share. Internal to the analysis.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/code_map.h"
#include "analysis/cpu_reading.h"
#include "analysis/flow_control.h"
#include "common/address_wrap.h"
#include "image/memory_image.h"
#include "module/module_loader.h"

namespace dir80_host {

// The module's longest line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

// The bytes of an instruction that its kind depends on; restarts with
// parameters are longer, but their first bytes tell all.
constexpr uint32_t TELLING_BYTES = 4;

// Bytes that no path may decode, and why.
enum class reserved : uint8_t { none, inline_data, table, declared };

inline void sort_by_address(std::vector<address_note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const address_note& a, const address_note& b) {
        return a.address < b.address;
    });
}

inline const char* reserved_text(reserved why) {
    switch (why) {
        case reserved::inline_data:
            return "in-line data";
        case reserved::table:
            return "an address table";
        default:
            return "a declared data block";
    }
}

class map_builder {
public:
    map_builder(const module_api& module, const memory_image& image, bool want_data_references)
        : module_(module),
          image_(image),
          want_data_(want_data_references),
          reserved_(memory_image::SIZE, reserved::none),
          referenced_(memory_image::SIZE, false),
          accessed_(memory_image::SIZE, false) {}

    // The length of the instruction at address, or 0 when it runs into
    // unloaded memory.
    uint32_t decode(uint16_t address) {
        int32_t length = 0;
        if (module_.disassemble(address, &length, text_) == 0) return 0;
        return static_cast<uint32_t>(length);
    }

    // The start already decoded whose bytes meet [address, address+length),
    // if any; address itself is known to be free.
    std::optional<uint16_t> overlapped(uint16_t address, uint32_t length) const {
        for (uint32_t i = 1; i < length; ++i) {
            const uint16_t at = dir80_common::wrap16(address + i);
            if (map_.roles[at] == byte_role::instruction_start) return at;
            if (map_.roles[at] == byte_role::instruction_inside) return map_.start_covering(at);
        }
        return std::nullopt;
    }

    // The first reserved byte of [address, address+length), if any.
    std::optional<uint16_t> first_reserved(uint16_t address, uint32_t length) const {
        for (uint32_t i = 0; i < length; ++i) {
            const uint16_t at = dir80_common::wrap16(address + i);
            if (reserved_[at] != reserved::none) return at;
        }
        return std::nullopt;
    }

    // Marks the instruction's bytes; without wrap, only those up to 0xffff.
    void claim(uint16_t address, uint32_t length, bool wrap,
               code_origin origin = code_origin::traced, guess_rule rule = guess_rule::none) {
        ++changes_;
        map_.roles[address] = byte_role::instruction_start;
        map_.origins[address] = origin;
        map_.rules[address] = rule;
        map_.lengths[address] = static_cast<uint16_t>(length);
        const uint32_t claimed = wrap ? length : std::min(length, memory_image::SIZE - address);
        for (uint32_t i = 1; i < claimed; ++i) {
            map_.roles[dir80_common::wrap16(address + i)] = byte_role::instruction_inside;
        }
    }

    // Marks data that no path may decode (never past 0xffff).
    void reserve(uint32_t first, uint32_t length, reserved why, byte_role role) {
        ++changes_;
        for (uint32_t at = first; at < first + length && at < memory_image::SIZE; ++at) {
            reserved_[at] = why;
            map_.roles[at] = role;
        }
    }

    // The first bytes of the instruction at address.
    void telling_bytes(uint16_t address, uint32_t length, uint8_t* bytes) const {
        for (uint32_t i = 0; i < TELLING_BYTES; ++i) {
            bytes[i] = i < length ? image_.byte(dir80_common::wrap16(address + i)) : 0;
        }
    }

    // Records the references of the claimed instruction at address and
    // returns its code reference, if any.
    std::optional<uint16_t> record_references(uint16_t address, const uint8_t* bytes,
                                              uint32_t length) {
        std::optional<uint16_t> result;
        const size_t told = std::min(length, TELLING_BYTES);
        int32_t target = 0;
        if (module_.ref_code(address, &target) != 0) {
            result = dir80_common::wrap16(static_cast<uint32_t>(target));
        } else if (map_.lengths[address] == length) {
            // The bytes at hand are the instruction's first ones.
            result = prefixed_branch_target(bytes, told, address);
        } else {
            result = prefixed_branch_target_at(image_, address, map_.lengths[address]);
        }
        if (result) {
            const bool call = is_call(opcode_after_prefix(bytes, told));
            map_.code_references.push_back({address, *result, call});
            refer(address, *result, call ? reference_kind::call : reference_kind::jump);
        }
        int32_t value = 0;
        if (module_.ref_data(address, &value) != 0) {
            const uint16_t loaded = dir80_common::wrap16(static_cast<uint32_t>(value));
            if (want_data_) map_.data_references.push_back(loaded);
            refer(address, loaded, reference_kind::load);
        }
        if (const auto operand = memory_operand(bytes, told)) {
            refer(address, *operand, reference_kind::access);
            accessed_[*operand] = true;
        }
        return result;
    }

    void refer(uint16_t from, uint16_t target, reference_kind kind) {
        map_.cross_references.push_back({from, target, kind});
        referenced_[target] = true;
    }

    bool ends_path_at(uint16_t address) const {
        uint8_t bytes[TELLING_BYTES];
        telling_bytes(address, map_.lengths[address], bytes);
        return ends_path(bytes, std::min<uint32_t>(map_.lengths[address], TELLING_BYTES));
    }

    void note(uint16_t address, std::string text) {
        map_.notes.push_back({address, std::move(text)});
    }
    void guess(uint16_t address, std::string text) {
        map_.guesses.push_back({address, std::move(text)});
    }

    code_map finish() {
        sort_by_address(map_.notes);
        sort_by_address(map_.guesses);
        sort_by_address(map_.conflicts);
        std::sort(map_.tables.begin(), map_.tables.end());
        map_.tables.erase(std::unique(map_.tables.begin(), map_.tables.end()), map_.tables.end());
        std::sort(map_.offset_tables.begin(), map_.offset_tables.end());
        std::sort(map_.jump_rows.begin(), map_.jump_rows.end(),
                  [](const jump_row& a, const jump_row& b) { return a.first < b.first; });
        return std::move(map_);
    }

    const code_map& map() const { return map_; }
    code_map& map() { return map_; }
    reserved reserved_at(uint16_t address) const { return reserved_[address]; }
    bool referenced(uint16_t address) const { return referenced_[address]; }
    void mark_referenced(uint16_t address) { referenced_[address] = true; }
    // Addresses that instructions read or write as data.
    bool is_accessed(uint16_t address) const { return accessed_[address]; }
    // Grows with every byte claimed or reserved: a map that has not changed
    // gives the same guesses again.
    uint64_t changes() const { return changes_; }

private:
    uint64_t changes_ = 0;
    const module_api& module_;
    const memory_image& image_;
    const bool want_data_;
    code_map map_;
    std::vector<reserved> reserved_;
    std::vector<bool> referenced_;
    std::vector<bool> accessed_;
    char text_[LINE_BUFFER_SIZE];
};

}  // namespace dir80_host
