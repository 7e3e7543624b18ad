#include "code_map.h"

#include <algorithm>
#include <optional>

#include "flow_control.h"
#include "numbers.h"

namespace dir80_host {

namespace {

// The module's longest line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

uint16_t wrapped(uint32_t address) { return static_cast<uint16_t>(address & 0xffff); }

void sort_notes(code_map& map) {
    std::stable_sort(
        map.notes.begin(), map.notes.end(),
        [](const address_note& a, const address_note& b) { return a.address < b.address; });
}

// Decoding and claiming instructions for one map.
class map_builder {
public:
    map_builder(const module_api& module, const memory_image& image, bool want_data_references)
        : module_(module), image_(image), want_data_(want_data_references) {}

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
            const uint16_t at = wrapped(address + i);
            if (map_.roles[at] == byte_role::instruction_start) return at;
            if (map_.roles[at] == byte_role::instruction_inside) return map_.start_covering(at);
        }
        return std::nullopt;
    }

    // Marks the instruction's bytes; without wrap, only those up to 0xffff.
    void claim(uint16_t address, uint32_t length, bool wrap) {
        map_.roles[address] = byte_role::instruction_start;
        map_.lengths[address] = static_cast<uint16_t>(length);
        const uint32_t claimed = wrap ? length : std::min(length, memory_image::SIZE - address);
        for (uint32_t i = 1; i < claimed; ++i) {
            map_.roles[wrapped(address + i)] = byte_role::instruction_inside;
        }
    }

    // Records the references of the claimed instruction at address and
    // returns its code reference, if any.
    std::optional<uint16_t> record_references(uint16_t address) {
        std::optional<uint16_t> result;
        int32_t target = 0;
        if (module_.ref_code(address, &target) != 0) {
            result = wrapped(static_cast<uint32_t>(target));
            map_.code_references.push_back({address, *result, is_call(image_.byte(address))});
        }
        int32_t value = 0;
        if (want_data_ && module_.ref_data(address, &value) != 0) {
            map_.data_references.push_back(wrapped(static_cast<uint32_t>(value)));
        }
        return result;
    }

    bool ends_path_at(uint16_t address) const {
        uint8_t bytes[4] = {};
        const uint32_t length = std::min<uint32_t>(map_.lengths[address], sizeof bytes);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = image_.byte(wrapped(address + i));
        return ends_path(bytes, length);
    }

    void note(uint16_t address, std::string text) {
        map_.notes.push_back({address, std::move(text)});
    }

    code_map finish() {
        sort_notes(map_);
        return std::move(map_);
    }

    const code_map& map() const { return map_; }

private:
    const module_api& module_;
    const memory_image& image_;
    const bool want_data_;
    code_map map_;
    char text_[LINE_BUFFER_SIZE];
};

struct pending_path {
    uint16_t address;
    std::optional<uint16_t> from;  // the instruction that leads here; none for an entry
};

}  // namespace

code_map::code_map() : roles(memory_image::SIZE, byte_role::data), lengths(memory_image::SIZE, 0) {}

uint16_t code_map::start_covering(uint16_t address) const {
    while (roles[address] == byte_role::instruction_inside) address = wrapped(address - 1u);
    return address;
}

code_map trace_code(const module_api& module, const memory_image& image,
                    const std::vector<uint16_t>& entries, bool want_data_references) {
    map_builder builder(module, image, want_data_references);
    std::vector<pending_path> work;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        work.push_back({*entry, std::nullopt});
    }

    while (!work.empty()) {
        const pending_path path = work.back();
        work.pop_back();
        uint16_t address = path.address;
        std::optional<uint16_t> from = path.from;
        // Where a problem with this address is told: at the instruction
        // that leads here, or for an entry at the line that holds it.
        const auto report = [&](const std::string& text) {
            const code_map& map = builder.map();
            const uint16_t line = from ? *from : map.start_covering(address);
            builder.note(line, "not followed: " + text);
        };
        for (;;) {
            if (!image.loaded(address)) {
                report(hex16(address) + " lies outside the image");
                break;
            }
            const byte_role role = builder.map().roles[address];
            if (role == byte_role::instruction_start) break;
            if (role == byte_role::instruction_inside) {
                report(hex16(address) + " lies inside the instruction at " +
                       hex16(builder.map().start_covering(address)));
                break;
            }
            const uint32_t length = builder.decode(address);
            if (length == 0) {
                report("the instruction at " + hex16(address) + " runs into unloaded memory");
                break;
            }
            if (const auto other = builder.overlapped(address, length)) {
                report("the instruction at " + hex16(address) + " would overlap the one at " +
                       hex16(*other));
                break;
            }
            builder.claim(address, length, true);
            if (const auto target = builder.record_references(address)) {
                if (image.loaded(*target)) work.push_back({*target, address});
            }
            if (builder.ends_path_at(address)) break;
            from = address;
            address = wrapped(address + length);
        }
    }
    return builder.finish();
}

void note_references_outside(code_map& map, const memory_image& image, const symbol_table& named) {
    for (const code_reference& reference : map.code_references) {
        if (image.loaded(reference.target) || named.lookup(reference.target, 0)) continue;
        map.notes.push_back({reference.from, "not followed: " + hex16(reference.target) +
                                                 " lies outside the image"});
    }
    sort_notes(map);
}

code_map sweep_code(const module_api& module, const memory_image& image, const address_range& range,
                    bool want_data_references) {
    map_builder builder(module, image, want_data_references);
    uint32_t address = range.first;
    while (address <= range.last) {
        if (!image.loaded(address)) {
            const std::optional<uint32_t> next = image.next_loaded(address);
            if (!next) break;
            address = *next;
            continue;
        }
        const uint16_t at = wrapped(address);
        const uint32_t length = builder.decode(at);
        if (length == 0) {
            builder.note(at, "cannot decode: the instruction runs into unloaded memory");
            address += 1;
            continue;
        }
        // A linear listing decodes the bytes after a wrap once more in their
        // own right, so an instruction at the top claims only up to 0xffff.
        builder.claim(at, length, false);
        builder.record_references(at);
        address += length;
    }
    return builder.finish();
}

}  // namespace dir80_host
