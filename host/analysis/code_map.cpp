// SPDX-License-Identifier: MIT
#include "analysis/code_map.h"

#include <algorithm>
#include <optional>

#include "analysis/cpu_reading.h"
#include "analysis/flow_control.h"
#include "analysis/inline_rules.h"
#include "analysis/jump_rows.h"
#include "analysis/pair_flow.h"
#include "common/address_wrap.h"
#include "image/blank_memory.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

using dir80_common::wrap16;

// The module's longest line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

// The bytes of an instruction that its kind depends on; restarts with
// parameters are longer, but their first bytes tell all.
constexpr uint32_t TELLING_BYTES = 4;

constexpr uint8_t RST_MASK = 0xc7;
constexpr uint8_t RST_BITS = 0xc7;

// Bytes that no path may decode, and why.
enum class reserved : uint8_t { none, inline_data, table, declared };

void sort_by_address(std::vector<address_note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const address_note& a, const address_note& b) {
        return a.address < b.address;
    });
}

const char* reserved_text(reserved why) {
    switch (why) {
        case reserved::inline_data:
            return "in-line data";
        case reserved::table:
            return "an address table";
        default:
            return "a declared data block";
    }
}

// Decoding and claiming instructions for one map.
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
            const uint16_t at = wrap16(address + i);
            if (map_.roles[at] == byte_role::instruction_start) return at;
            if (map_.roles[at] == byte_role::instruction_inside) return map_.start_covering(at);
        }
        return std::nullopt;
    }

    // The first reserved byte of [address, address+length), if any.
    std::optional<uint16_t> first_reserved(uint16_t address, uint32_t length) const {
        for (uint32_t i = 0; i < length; ++i) {
            if (reserved_[wrap16(address + i)] != reserved::none) return wrap16(address + i);
        }
        return std::nullopt;
    }

    // Marks the instruction's bytes; without wrap, only those up to 0xffff.
    void claim(uint16_t address, uint32_t length, bool wrap,
               code_origin origin = code_origin::traced) {
        map_.roles[address] = byte_role::instruction_start;
        map_.origins[address] = origin;
        map_.lengths[address] = static_cast<uint16_t>(length);
        const uint32_t claimed = wrap ? length : std::min(length, memory_image::SIZE - address);
        for (uint32_t i = 1; i < claimed; ++i) {
            map_.roles[wrap16(address + i)] = byte_role::instruction_inside;
        }
    }

    // Marks data that no path may decode (never past 0xffff).
    void reserve(uint32_t first, uint32_t length, reserved why, byte_role role) {
        for (uint32_t at = first; at < first + length && at < memory_image::SIZE; ++at) {
            reserved_[at] = why;
            map_.roles[at] = role;
        }
    }

    // The first bytes of the instruction at address.
    void telling_bytes(uint16_t address, uint32_t length, uint8_t* bytes) const {
        for (uint32_t i = 0; i < TELLING_BYTES; ++i) {
            bytes[i] = i < length ? image_.byte(wrap16(address + i)) : 0;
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
            result = wrap16(static_cast<uint32_t>(target));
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
            const uint16_t loaded = wrap16(static_cast<uint32_t>(value));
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
        std::sort(map_.tables.begin(), map_.tables.end());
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

private:
    const module_api& module_;
    const memory_image& image_;
    const bool want_data_;
    code_map map_;
    std::vector<reserved> reserved_;
    std::vector<bool> referenced_;
    std::vector<bool> accessed_;
    char text_[LINE_BUFFER_SIZE];
};

struct pending_path {
    uint16_t address;
    std::optional<uint16_t> from;  // the instruction or word that leads here; none for a root
    std::string guess;             // why a guess made this code, if one did
    code_origin origin = code_origin::traced;
};

class tracer {
public:
    tracer(const module_api& module, const memory_image& image, const analysis_request& request)
        : image_(image),
          request_(request),
          builder_(module, image, request.data_labels),
          flow_(image),
          rule_at_(memory_image::SIZE, -1),
          zeros_from_(memory_image::SIZE + 1, 0) {
        for (uint32_t address = memory_image::SIZE; address-- > 0;) {
            const auto at = static_cast<uint16_t>(address);
            if (image.loaded(at) && image.byte(at) == 0) {
                zeros_from_[address] = static_cast<uint16_t>(
                    std::min<uint32_t>(NOP_SLIDE, zeros_from_[address + 1] + 1u));
            }
        }
        for (size_t i = 0; i < request.inline_rules.size(); ++i) {
            // A later rule for the same routine replaces an earlier one.
            rule_at_[request.inline_rules[i].target] = static_cast<int32_t>(i);
        }
    }

    code_map run() {
        std::vector<pending_path> roots;
        for (const uint16_t entry : request_.entries) roots.push_back({entry, std::nullopt, {}});
        declare_blocks(roots);
        for (const uint16_t executed : request_.executed) {
            if (image_.loaded(executed)) {
                roots.push_back({executed, std::nullopt, {}, code_origin::mapped});
            }
        }
        for (const uint16_t emulated : request_.emulated) {
            if (image_.loaded(emulated)) {
                roots.push_back({emulated, std::nullopt, {}, code_origin::emulated});
            }
        }
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            builder_.mark_referenced(root->address);
            work_.push_back(std::move(*root));
        }
        for (;;) {
            while (!work_.empty()) {
                pending_path path = std::move(work_.back());
                work_.pop_back();
                follow(path);
            }
            if (!request_.guess) break;
            // Jump tables last: the code found by then tells best what is data.
            if (guesses_.empty()) {
                if (!guess_jump_rows()) break;
                continue;
            }
            std::vector<flow_guess> guesses;
            guesses.swap(guesses_);
            // Pushed last, taken first: the guesses in the order found.
            for (auto guess = guesses.rbegin(); guess != guesses.rend(); ++guess) weigh(*guess);
        }
        return builder_.finish();
    }

private:
    void declare_blocks(std::vector<pending_path>& roots) {
        for (const declared_block& block : request_.blocks) {
            switch (block.kind) {
                case block_kind::code:
                    if (image_.loaded(block.first)) roots.push_back({block.first, std::nullopt, {}});
                    break;
                case block_kind::words: {
                    const uint32_t words = block.length / 2;
                    builder_.reserve(block.first, words * 2, reserved::table, byte_role::word);
                    builder_.reserve(block.first + words * 2, block.length % 2, reserved::declared,
                                     byte_role::data);
                    builder_.map().tables.push_back(block.first);
                    builder_.mark_referenced(block.first);
                    for (uint32_t i = 0; i < words; ++i) {
                        const auto at = static_cast<uint16_t>(block.first + 2 * i);
                        if (!image_.loaded(at) || !image_.loaded(at + 1u)) continue;
                        const uint16_t value = word_at(at);
                        if (!image_.loaded(value)) continue;
                        builder_.refer(at, value, reference_kind::listed);
                        roots.push_back({value, at, {}});
                    }
                    break;
                }
                default:
                    builder_.reserve(block.first, block.length, reserved::declared,
                                     byte_role::data);
                    break;
            }
        }
    }

    uint16_t word_at(uint16_t address) const {
        return static_cast<uint16_t>(image_.byte(address) | image_.byte(wrap16(address + 1u)) << 8);
    }

    const inline_rule* rule_for(uint16_t target) const {
        const int32_t index = rule_at_[target];
        return index < 0 ? nullptr : &request_.inline_rules[static_cast<size_t>(index)];
    }

    void follow(const pending_path& path) {
        uint16_t address = path.address;
        std::optional<uint16_t> from = path.from;
        bool first = true;
        flow_.reset();
        // Where a problem with this address is told: at the instruction
        // that leads here, or for a root at the line that holds it.
        const auto report = [&](const std::string& text) {
            const uint16_t line = from ? *from : builder_.map().start_covering(address);
            builder_.note(line, "not followed: " + text);
        };
        for (;;) {
            if (!image_.loaded(address)) {
                report(hex16(address) + " lies outside the image");
                break;
            }
            const byte_role role = builder_.map().roles[address];
            if (role == byte_role::instruction_start) break;
            if (role == byte_role::instruction_inside) {
                report(hex16(address) + " lies inside the instruction at " +
                       hex16(builder_.map().start_covering(address)));
                break;
            }
            if (const reserved why = builder_.reserved_at(address); why != reserved::none) {
                report(hex16(address) + " lies in " + reserved_text(why));
                break;
            }
            if (zeros_from_[address] >= NOP_SLIDE) {
                report(hex16(address) + " starts " + std::to_string(NOP_SLIDE) +
                       " or more zero bytes: blank memory, not code");
                break;
            }
            if (prefix_ignored_at(image_, address)) {
                builder_.claim(address, 1, true, path.origin);
                from = address;
                address = wrap16(address + 1u);
                continue;
            }
            uint32_t length = builder_.decode(address);
            if (length == 0) {
                report("the instruction at " + hex16(address) + " runs into unloaded memory");
                break;
            }
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(address, length, bytes);
            const inline_rule* rule = inline_rule_of(bytes, length);
            if (rule) length = shortened_restart(bytes, length);
            if (const auto other = builder_.overlapped(address, length)) {
                report("the instruction at " + hex16(address) + " would overlap the one at " +
                       hex16(*other));
                break;
            }
            if (const auto taken = builder_.first_reserved(address, length)) {
                report("the instruction at " + hex16(address) + " would run into " +
                       reserved_text(builder_.reserved_at(*taken)) + " at " + hex16(*taken));
                break;
            }
            builder_.claim(address, length, true, path.origin);
            if (first && !path.guess.empty()) builder_.guess(address, path.guess);
            first = false;
            if (const auto target = builder_.record_references(address, bytes, length)) {
                if (image_.loaded(*target)) work_.push_back({*target, address, {}, path.origin});
            }
            if (request_.guess) {
                flow_.step(address, bytes, std::min(length, TELLING_BYTES), guesses_);
            }
            uint32_t next = address + length;
            if (rule) {
                const std::optional<uint32_t> after = take_inline(address, next, *rule);
                if (!after) break;
                next = *after;
            }
            if (builder_.ends_path_at(address)) break;
            from = address;
            address = wrap16(next);
        }
        if (request_.guess) flow_.finish(guesses_);
    }

    // The in-line rule of the call or restart at address, if it has one.
    const inline_rule* inline_rule_of(const uint8_t* bytes, uint32_t length) const {
        if (request_.inline_rules.empty()) return nullptr;
        const uint8_t opcode = opcode_after_prefix(bytes, std::min(length, TELLING_BYTES));
        if (!is_call(opcode)) return nullptr;
        if ((opcode & RST_MASK) == RST_BITS) return rule_for(opcode & 0x38);
        const uint32_t operand = bytes[0] == opcode ? 1 : 2;
        if (length < operand + 2) return nullptr;
        return rule_for(static_cast<uint16_t>(bytes[operand] | bytes[operand + 1] << 8));
    }

    // A restart that the module measured with its parameters (mtx) is the
    // opcode alone, with its prefix, where an in-line rule measures them.
    static uint32_t shortened_restart(const uint8_t* bytes, uint32_t length) {
        const uint32_t opcode_length = bytes[0] == 0xdd || bytes[0] == 0xfd ? 2 : 1;
        const uint8_t opcode = bytes[opcode_length - 1];
        if ((opcode & RST_MASK) != RST_BITS) return length;
        return std::min(length, opcode_length);
    }

    // Claims the in-line data from first on for the instruction at address;
    // returns where the path goes on, or nothing where it ends.
    std::optional<uint32_t> take_inline(uint16_t address, uint32_t first, const inline_rule& rule) {
        const std::string what =
            "in-line data (rule " + hex16(rule.target) + ":" + inline_rule_text(rule) + ")";
        if (first >= memory_image::SIZE) {
            builder_.note(address, what + " runs off the image at 0x10000; the path ends");
            return std::nullopt;
        }
        const inline_extent extent = measure_inline(rule, image_, first);
        const auto data = static_cast<uint16_t>(first);
        for (uint32_t i = 0; i < extent.length; ++i) {
            const auto at = static_cast<uint16_t>(first + i);
            const byte_role role = builder_.map().roles[at];
            if (role == byte_role::instruction_start || role == byte_role::instruction_inside) {
                builder_.note(address, "not followed: the " + what + " at " + hex16(data) +
                                           " would overlap the instruction at " +
                                           hex16(builder_.map().start_covering(at)));
                return std::nullopt;
            }
            if (builder_.reserved_at(at) != reserved::none) {
                builder_.note(address, "not followed: the " + what + " at " + hex16(data) +
                                           " would run into " +
                                           reserved_text(builder_.reserved_at(at)) + " at " +
                                           hex16(at));
                return std::nullopt;
            }
        }
        builder_.reserve(first, extent.length, reserved::inline_data, byte_role::inline_data);
        if (extent.length > 0) builder_.note(data, what);
        if (!extent.complete) {
            builder_.note(address, what + " runs off the image at " +
                                       hex16(first + extent.length) + "; the path ends");
            return std::nullopt;
        }
        return first + extent.length;
    }

    void weigh(const flow_guess& guess) {
        switch (guess.kind) {
            case flow_guess_kind::table:
                try_table(guess.address, guess.at);
                return;
            case flow_guess_kind::target:
                try_code(guess.address, guess.at, reference_kind::indirect,
                         "guess: " + jump_text(guess.at) + " at " + hex16(guess.at) +
                             " goes here");
                return;
            case flow_guess_kind::continuation:
                try_code(guess.address, guess.at, reference_kind::pushed,
                         "guess: return address pushed at " + hex16(guess.at));
                return;
        }
    }

    std::string jump_text(uint16_t at) const {
        const uint8_t first = image_.byte(at);
        if (first == 0xdd) return "jp (ix)";
        if (first == 0xfd) return "jp (iy)";
        if (first == 0xe9) return "jp (hl)";
        return "ret";
    }

    // Whether a guess may make code of address: loaded, not inside an
    // instruction, not reserved, and not what instructions use as data.
    bool may_be_code(uint16_t address) {
        if (!image_.loaded(address)) return false;
        const byte_role role = builder_.map().roles[address];
        if (role == byte_role::instruction_start) return true;
        if (role != byte_role::data || builder_.reserved_at(address) != reserved::none) {
            return false;
        }
        return !builder_.is_accessed(address);
    }

    void try_code(uint16_t address, uint16_t at, reference_kind kind, std::string why) {
        if (!may_be_code(address)) return;
        builder_.refer(at, address, kind);
        work_.push_back({address, at, std::move(why), code_origin::guessed});
    }

    // A table of little-endian words from start on, up to the first word
    // that cannot be an address of code, or where it meets code, other data
    // that is taken or an address something else refers to.
    void try_table(uint16_t start, uint16_t at) {
        // A table found before holds its words already: they are not data.
        const code_map& map = builder_.map();
        std::vector<uint16_t> targets;
        uint32_t word = start;
        for (; word + 1 < memory_image::SIZE; word += 2) {
            const auto low = static_cast<uint16_t>(word);
            const auto high = static_cast<uint16_t>(word + 1);
            if (!image_.loaded(low) || !image_.loaded(high)) break;
            if (map.roles[low] != byte_role::data || map.roles[high] != byte_role::data) break;
            if (builder_.reserved_at(low) != reserved::none ||
                builder_.reserved_at(high) != reserved::none) {
                break;
            }
            if (word != start && (builder_.referenced(low) || builder_.referenced(high))) break;
            const uint16_t value = word_at(low);
            if (value >= start && value <= word + 1) break;
            if (!may_be_code(value)) break;
            builder_.mark_referenced(value);
            targets.push_back(value);
        }
        if (targets.empty()) return;
        builder_.reserve(start, static_cast<uint32_t>(targets.size() * 2), reserved::table,
                         byte_role::word);
        builder_.map().tables.push_back(start);
        builder_.mark_referenced(start);
        const std::string listed = "guess: listed in the table at " + hex16(start);
        for (size_t i = 0; i < targets.size(); ++i) {
            const auto from = static_cast<uint16_t>(start + 2 * i);
            builder_.note(from, i == 0 ? "guess: a table of addresses for the " + jump_text(at) +
                                             " at " + hex16(at)
                                       : "guess");
            builder_.refer(from, targets[i], reference_kind::listed);
            work_.push_back({targets[i], from, listed, code_origin::guessed});
        }
    }

    // Rows of jp nn in bytes nothing took: each entry is code. Tells
    // whether it found any.
    bool guess_jump_rows() {
        const code_map& map = builder_.map();
        const auto free = [&](uint16_t address) {
            return !in_jump_row_[address] && map.roles[address] == byte_role::data &&
                   builder_.reserved_at(address) == reserved::none &&
                   !builder_.is_accessed(address);
        };
        const std::vector<jump_row> rows =
            find_jump_rows(image_, free, [&](uint16_t address) { return may_be_code(address); });
        std::vector<jump_row>& found = builder_.map().jump_rows;
        found.insert(found.end(), rows.begin(), rows.end());
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            const std::string in_row = "guess: in the jump table at " + hex16(row->first);
            for (uint32_t i = row->entries; i-- > 0;) {
                const auto entry = static_cast<uint16_t>(row->first + row->step * i);
                for (uint32_t byte = 0; byte < row->step; ++byte) in_jump_row_[entry + byte] = true;
                builder_.mark_referenced(entry);
                work_.push_back({entry, std::nullopt,
                                 i == 0 ? "guess: a jump table of " + std::to_string(row->entries) +
                                              " entries"
                                        : in_row,
                                 code_origin::guessed});
            }
        }
        return !rows.empty();
    }

    const memory_image& image_;
    const analysis_request& request_;
    map_builder builder_;
    pair_flow flow_;
    std::vector<int32_t> rule_at_;  // per routine: its rule's index, or -1
    // Per address: how many loaded zero bytes start there, up to NOP_SLIDE.
    std::vector<uint16_t> zeros_from_;
    std::vector<pending_path> work_;
    std::vector<flow_guess> guesses_;
    std::vector<bool> in_jump_row_ = std::vector<bool>(memory_image::SIZE, false);
};

}  // namespace

code_map::code_map()
    : roles(memory_image::SIZE, byte_role::data),
      lengths(memory_image::SIZE, 0),
      origins(memory_image::SIZE, code_origin::traced) {}

uint16_t code_map::start_covering(uint16_t address) const {
    while (roles[address] == byte_role::instruction_inside) address = wrap16(address - 1u);
    return address;
}

code_map trace_code(const module_api& module, const memory_image& image,
                    const analysis_request& request) {
    return tracer(module, image, request).run();
}

code_map trace_code(const module_api& module, const memory_image& image,
                    const std::vector<uint16_t>& entries, bool want_data_references) {
    analysis_request request;
    request.entries = entries;
    request.data_labels = want_data_references;
    request.guess = false;
    return trace_code(module, image, request);
}

std::array<size_t, 4> count_origins(const code_map& map) {
    std::array<size_t, 4> counts{};
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] == byte_role::instruction_start) {
            ++counts[static_cast<size_t>(map.origins[address])];
        }
    }
    return counts;
}

const char* name_of(code_origin origin) {
    switch (origin) {
        case code_origin::traced: return "traced";
        case code_origin::guessed: return "guessed";
        case code_origin::mapped: return "mapped";
        case code_origin::emulated: return "emulated";
    }
    return "traced";
}

void note_references_outside(code_map& map, const memory_image& image, const symbol_table& named) {
    for (const code_reference& reference : map.code_references) {
        if (image.loaded(reference.target) || named.lookup(reference.target, 0)) continue;
        map.notes.push_back({reference.from, "not followed: " + hex16(reference.target) +
                                                 " lies outside the image"});
    }
    sort_by_address(map.notes);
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
        const uint16_t at = wrap16(address);
        if (prefix_ignored_at(image, at)) {
            builder.claim(at, 1, false);
            address += 1;
            continue;
        }
        const uint32_t length = builder.decode(at);
        if (length == 0) {
            builder.note(at, "cannot decode: the instruction runs into unloaded memory");
            address += 1;
            continue;
        }
        // A linear listing decodes the bytes after a wrap once more in their
        // own right, so an instruction at the top claims only up to 0xffff.
        builder.claim(at, length, false);
        uint8_t bytes[TELLING_BYTES];
        builder.telling_bytes(at, length, bytes);
        builder.record_references(at, bytes, length);
        address += length;
    }
    return builder.finish();
}

}  // namespace dir80_host
