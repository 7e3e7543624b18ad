// SPDX-License-Identifier: MIT
// The tracer: paths from every root, then the guesses, in stages that only
// add. The user's roots and declarations come first with everything they
// lead to, guesses included; then what execution maps saw, then what the
// emulator ran. A later stage decodes only bytes that earlier ones left, so
// adding a root, a map or a run never takes code away.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "analysis/bank_flow.h"
#include "analysis/bank_helpers.h"
#include "analysis/code_map.h"
#include "analysis/data_pointers.h"
#include "analysis/dispatch_routines.h"
#include "analysis/inline_rules.h"
#include "analysis/machine_vectors.h"
#include "analysis/map_builder.h"
#include "analysis/pair_flow.h"
#include "analysis/stored_addresses.h"
#include "analysis/table_reading.h"
#include "image/bank_address.h"
#include "image/blank_memory.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

using dir80_common::wrap16;

constexpr uint8_t RST_MASK = 0xc7;
constexpr uint8_t RST_BITS = 0xc7;
constexpr uint8_t JP = 0xc3;
// A computed jump into a row of jp nn: two entries are enough to tell.
constexpr uint32_t MIN_JUMP_INSTRUCTIONS = 2;

// How a path came to be followed.
struct path_reason {
    code_origin origin = code_origin::traced;
    guess_rule rule = guess_rule::none;
};

struct pending_path {
    uint16_t address;
    std::optional<uint16_t> from;  // the instruction or word that leads here; none for a root
    std::string guess;             // why a guess made this code, if one did
    path_reason reason;
    bool declared = false;  // from a declared block: a clash with another declaration is told
    bank_state banks = UNKNOWN_BANKS;  // of a banked program: what its slots hold here
};

const char* entries_text(dispatch_entries kind) {
    switch (kind) {
        case dispatch_entries::words:
            return "a table of addresses";
        case dispatch_entries::keyed_words:
            return "a table of keys and addresses";
        case dispatch_entries::keyed_offsets:
            return "a table of keys and offsets";
        default:
            return "a table of offsets";
    }
}

dispatch_entries entries_of(table_shape shape) {
    switch (shape) {
        case table_shape::offsets:
            return dispatch_entries::offsets;
        case table_shape::keyed_words:
            return dispatch_entries::keyed_words;
        case table_shape::keyed_offsets:
            return dispatch_entries::keyed_offsets;
        case table_shape::target:
            return dispatch_entries::target;
        default:
            return dispatch_entries::words;
    }
}

class tracer {
public:
    tracer(const module_api& module, const memory_image& image, const analysis_request& request)
        : image_(image),
          request_(request),
          builder_(module, image, request.data_labels),
          flow_(image, &record_),
          rule_at_(memory_image::SIZE, -1),
          zeros_from_(memory_image::SIZE + 1, 0),
          dispatch_(request.dispatch_rules),
          follow_flow_(request.guess || !request.dispatch_rules.empty()),
          banks_(request.banks),
          first_loaded_(image.empty() ? 0 : image.lowest()),
          past_loaded_(image.empty() ? 0 : image.highest() + 1) {
        if (banks_) bank_flow_.emplace(*banks_->switching);
        for (uint32_t address = past_loaded_; address-- > first_loaded_;) {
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
        for (uint16_t restart = 0; restart < 8; ++restart) {
            restart_returns_[restart] = routine_may_return(static_cast<uint16_t>(restart * 8));
        }
    }

    code_map run() {
        std::vector<pending_path> declared;
        declare_blocks(declared);
        stage(declared, false);
        if (sweep_declared_code()) settle();
        // Each entry in the order given, with all it leads to: an entry
        // added after the others finds the map the others made.
        bool vectors = request_.guess && request_.machine_vectors;
        const bank_state at_entry = banks_ ? banks_->entry_state : UNKNOWN_BANKS;
        for (const uint16_t entry : request_.entries) {
            std::vector<pending_path> roots = {{entry, std::nullopt, {}, {}, false, at_entry}};
            stage(roots, vectors && entry == 0);
            if (entry == 0) vectors = false;
        }
        // Then what the other views of a banked program hand over.
        if (banks_) {
            std::vector<pending_path> handed;
            for (const handed_root& root : banks_->handed) {
                if (image_.loaded(root.address)) handed.push_back({root.address, std::nullopt, {}, {}, false, root.state});
            }
            stage(handed, false);
        }
        for (const auto& [list, origin] : {std::pair{&request_.executed, code_origin::mapped},
                                           std::pair{&request_.emulated, code_origin::emulated}}) {
            std::vector<pending_path> later;
            for (const uint16_t address : *list) {
                if (image_.loaded(address)) later.push_back({address, std::nullopt, {}, {origin}});
            }
            stage(later, false);
        }
        if (banks_) recognise_helpers();
        return builder_.finish();
    }

private:
    // Traces roots with what they lead to, then guesses until none is
    // left; with vectors, the processor's restarts and NMI last of all.
    void stage(std::vector<pending_path>& roots, bool vectors) {
        if (roots.empty() && !vectors && work_.empty()) return;
        for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
            builder_.mark_referenced(root->address);
            work_.push_back(std::move(*root));
        }
        settle();
        // The processor's own vectors last: bytes that anything else took
        // tell that a vector holds no code of its own.
        if (vectors) {
            add_machine_vectors();
            settle();
        }
    }

    void drain() {
        while (!work_.empty()) {
            pending_path path = std::move(work_.back());
            work_.pop_back();
            follow(path);
        }
    }

    void settle() {
        for (;;) {
            drain();
            apply_dispatch();
            if (request_.guess) apply_stores();
            if (!work_.empty()) continue;
            if (!request_.guess) break;
            // Jump tables last: the code found by then tells best what is data.
            if (guesses_.empty()) {
                // The scans of the whole image find nothing new in a map
                // that has not changed since they last found nothing.
                if (builder_.changes() == unchanged_since_) break;
                if (!guess_jump_rows() && !guess_data_pointers()) {
                    unchanged_since_ = builder_.changes();
                    break;
                }
                continue;
            }
            std::vector<flow_guess> guesses;
            guesses.swap(guesses_);
            // Pushed last, taken first: the guesses in the order found.
            for (auto guess = guesses.rbegin(); guess != guesses.rend(); ++guess) weigh(*guess);
        }
    }

    // Declared data is reserved, every declared start is a line start no
    // instruction may run over, and each code block's first line is decoded
    // before anything else can overrule it.
    void declare_blocks(std::vector<pending_path>& roots) {
        fixed_start_.assign(memory_image::SIZE, false);
        declared_code_.assign(memory_image::SIZE, false);
        for (const declared_block& block : request_.blocks) {
            fixed_start_[block.first] = true;
            const uint32_t end = std::min<uint32_t>(block.first + block.length, memory_image::SIZE);
            switch (block.kind) {
                case block_kind::code:
                    std::fill(declared_code_.begin() + block.first, declared_code_.begin() + end,
                              true);
                    break;
                case block_kind::words:
                    declare_words(block, roots);
                    break;
                default:
                    builder_.reserve(block.first, block.length, reserved::declared,
                                     byte_role::data);
                    break;
            }
        }
        for (const declared_block& block : request_.blocks) {
            if (block.kind != block_kind::code || !image_.loaded(block.first)) continue;
            builder_.mark_referenced(block.first);
            follow({block.first, std::nullopt, {}, {}, true});
        }
    }

    void declare_words(const declared_block& block, std::vector<pending_path>& roots) {
        const uint32_t words = block.length / 2;
        builder_.reserve(block.first, words * 2, reserved::table, byte_role::word);
        builder_.reserve(block.first + words * 2, block.length % 2, reserved::declared,
                         byte_role::data);
        if (block.code_targets) builder_.map().tables.push_back(block.first);
        builder_.mark_referenced(block.first);
        for (uint32_t i = 0; i < words; ++i) {
            const auto at = static_cast<uint16_t>(block.first + 2 * i);
            if (!image_.loaded(at) || !image_.loaded(at + 1u)) continue;
            const uint16_t value = word_at(at);
            if (!image_.loaded(value)) continue;
            builder_.refer(at, value, reference_kind::listed);
            if (block.code_targets) roots.push_back({value, at, {}, {}, true});
        }
    }

    // What no path reached in a declared code block is decoded in turn.
    bool sweep_declared_code() {
        bool swept = false;
        const code_map& map = builder_.map();
        for (const declared_block& block : request_.blocks) {
            if (block.kind != block_kind::code) continue;
            const uint32_t end = std::min<uint32_t>(block.first + block.length, memory_image::SIZE);
            for (uint32_t at = block.first; at < end;) {
                const auto address = static_cast<uint16_t>(at);
                if (map.roles[address] == byte_role::instruction_start) {
                    at += std::max<uint32_t>(map.lengths[address], 1);
                    continue;
                }
                if (map.roles[address] != byte_role::data || !image_.loaded(address) ||
                    builder_.reserved_at(address) != reserved::none) {
                    ++at;
                    continue;
                }
                const uint32_t length =
                    prefix_ignored_at(image_, address) ? 1 : builder_.decode(address);
                if (length == 0 || at + length > memory_image::SIZE ||
                    builder_.overlapped(address, length) ||
                    builder_.first_reserved(address, length) || runs_over_start(address, length)) {
                    ++at;
                    continue;
                }
                builder_.claim(address, length, false);
                uint8_t bytes[TELLING_BYTES];
                builder_.telling_bytes(address, length, bytes);
                if (const auto target = builder_.record_references(address, bytes, length)) {
                    if (image_.loaded(*target)) work_.push_back({*target, address, {}, {}});
                }
                swept = true;
                at += length;
            }
        }
        return swept;
    }

    // Whether the routine at address may return: false only where its
    // straight run (through jumps) sets the stack pointer before any
    // return, as an error restart does that unwinds to the interpreter's
    // loop. Decoded once for each restart, before anything is traced.
    bool routine_may_return(uint16_t address) {
        constexpr int LONGEST = 24;
        uint32_t at = address;
        for (int i = 0; i < LONGEST; ++i) {
            const auto here = static_cast<uint16_t>(at);
            if (!image_.loaded(here)) return true;
            const uint32_t length = builder_.decode(here);
            if (length == 0) return true;
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(here, length, bytes);
            const size_t told = std::min(length, TELLING_BYTES);
            const size_t op = bytes[0] == 0xdd || bytes[0] == 0xfd ? 1 : 0;
            if (bytes[op] == 0x31 || bytes[op] == 0xf9 || (bytes[0] == 0xed && bytes[1] == 0x7b)) {
                return false;  // ld sp,nn; ld sp,hl; ld sp,(nn)
            }
            if (is_unconditional_jump(bytes, told)) {
                const std::optional<uint16_t> target = jump_target(here, bytes, told);
                if (!target) return true;
                at = *target;
                continue;
            }
            if (!goes_straight_on(bytes, told) && !is_call(opcode_after_prefix(bytes, told))) {
                return true;
            }
            at += length;
        }
        return true;
    }

    // Whether the instruction is a restart to a routine that never returns.
    bool restart_without_return(const uint8_t* bytes, uint32_t length) const {
        const uint8_t opcode = opcode_after_prefix(bytes, std::min(length, TELLING_BYTES));
        return (opcode & RST_MASK) == RST_BITS && !restart_returns_[(opcode >> 3) & 7];
    }

    // The declared start that [address, address+length) would run over.
    std::optional<uint16_t> runs_over_start(uint16_t address, uint32_t length) const {
        if (request_.blocks.empty()) return std::nullopt;
        for (uint32_t i = 1; i < length; ++i) {
            const uint16_t at = wrap16(address + i);
            if (fixed_start_[at]) return at;
        }
        return std::nullopt;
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
        if (follow_flow_) flow_.reset(address);
        if (bank_flow_) bank_flow_->reset(own_slot_held(path.banks));
        // Where a problem with this address is told: at the instruction
        // that leads here, or for a root at the line that holds it.
        const auto report = [&](const std::string& text) {
            const uint16_t line = from ? *from : builder_.map().start_covering(address);
            builder_.note(line, "not followed: " + text);
        };
        const code_origin origin =
            path.reason.rule != guess_rule::none ? code_origin::guessed : path.reason.origin;
        for (;;) {
            if (!image_.loaded(address)) {
                report(at_text(address) + " lies outside the image");
                break;
            }
            const byte_role role = builder_.map().roles[address];
            if (role == byte_role::instruction_start) {
                if (follow_flow_ && !first && flow_.holds_an_address()) {
                    flow_through_decoded(address);
                }
                break;
            }
            if (role == byte_role::instruction_inside) {
                report(at_text(address) + " lies inside the instruction at " +
                       at_text(builder_.map().start_covering(address)));
                break;
            }
            if (const reserved why = builder_.reserved_at(address); why != reserved::none) {
                report(at_text(address) + " lies in " + reserved_text(why));
                break;
            }
            if (zeros_from_[address] >= NOP_SLIDE) {
                report(at_text(address) + " starts " + std::to_string(NOP_SLIDE) +
                       " or more zero bytes: blank memory, not code");
                break;
            }
            if (prefix_ignored_at(image_, address)) {
                builder_.claim(address, 1, true, origin, path.reason.rule);
                from = address;
                address = wrap16(address + 1u);
                continue;
            }
            uint32_t length = builder_.decode(address);
            if (length == 0) {
                report("the instruction at " + at_text(address) + " runs into unloaded memory");
                break;
            }
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(address, length, bytes);
            const inline_rule* rule = inline_rule_of(bytes, length);
            if (rule) length = shortened_restart(bytes, length);
            if (const auto other = builder_.overlapped(address, length)) {
                report("the instruction at " + at_text(address) + " would overlap the one at " +
                       at_text(*other));
                break;
            }
            if (const auto taken = builder_.first_reserved(address, length)) {
                report("the instruction at " + at_text(address) + " would run into " +
                       reserved_text(builder_.reserved_at(*taken)) + " at " + at_text(*taken));
                break;
            }
            if (const auto start = runs_over_start(address, length)) {
                const std::string text = "the instruction at " + at_text(address) +
                                         " would run over the declared start " + at_text(*start);
                if (path.declared) {
                    builder_.map().conflicts.push_back({address, text});
                    builder_.note(address, "declarations clash: " + text);
                } else {
                    report(text);
                }
                break;
            }
            builder_.claim(address, length, true, origin, path.reason.rule);
            // A user's rule is no guess, though it says why it found code.
            if (first && !path.guess.empty() && origin == code_origin::guessed) {
                builder_.guess(address, path.guess);
            }
            first = false;
            const std::optional<uint16_t> target =
                builder_.record_references(address, bytes, length);
            const bool call = is_call(opcode_after_prefix(bytes, std::min(length, TELLING_BYTES)));
            // In a banked program a target may lie in another view.
            const bool leaves = target && banks_ && leave_view(address, *target, call);
            const bank_state held = bank_flow_ ? bank_flow_->state() : UNKNOWN_BANKS;
            // A jump that always goes where nothing was decoded yet goes on
            // with the same run, so that what the run knows of its registers
            // carries over (a dispatcher split by a jp).
            const bool onward = target && !leaves && image_.loaded(*target) && !rule &&
                                is_unconditional_jump(bytes, std::min(length, TELLING_BYTES)) &&
                                builder_.map().roles[*target] == byte_role::data &&
                                builder_.reserved_at(*target) == reserved::none &&
                                !dispatch_.table_follows(*target);
            if (target && !leaves && image_.loaded(*target) && !onward) {
                work_.push_back({*target, address, {}, path.reason, path.declared, held});
            }
            if (follow_flow_) flow_.step(address, bytes, std::min(length, TELLING_BYTES), guesses_);
            if (bank_flow_) {
                bank_flow_->step(bytes, std::min(length, TELLING_BYTES));
                if (target && call) call_helper(address, length, *target, held);
            }
            uint32_t next = address + length;
            if (rule) {
                const std::optional<uint32_t> after = take_inline(address, next, *rule);
                if (!after) break;
                next = *after;
            }
            if (target && dispatch_.table_follows(*target)) {
                take_inline_table(address, next, *target);
                break;
            }
            if (restart_without_return(bytes, length)) break;
            if (onward) {
                from = address;
                address = *target;
                continue;
            }
            if (builder_.ends_path_at(address)) break;
            from = address;
            address = wrap16(next);
        }
        if (follow_flow_) flow_.finish(guesses_);
    }

    // An address in the view's text: with its bank where the view's own
    // switched slot holds it.
    std::string at_text(uint32_t address) const {
        if (!banks_ || banks_->bank == NO_BANK || !image_.loaded(address)) return hex16(address);
        return bank_address_text(banks_->bank, address);
    }

    // A path in a bank's view runs in that bank, whatever came before.
    bank_state own_slot_held(bank_state state) const {
        if (banks_ && banks_->bank != NO_BANK) {
            const size_t slot = banks_->switching->listed_at[index_of(banks_->bank)];
            if (slot < MAX_SLOTS) state[slot] = banks_->bank;
        }
        return state;
    }

    // Whether target lies in another view of the banked program: then the
    // path goes on there (an exit), or stops with a note where no bank is
    // known for target's slot on this path.
    bool leave_view(uint16_t address, uint16_t target, bool call) {
        const bank_switching& switching = *banks_->switching;
        const bank_state& state = bank_flow_->state();
        if (image_.loaded(target)) {
            if (banks_->bank == NO_BANK) return false;
            const int slot = switching.slot_of(target);
            const bank_id held = slot >= 0 ? state[static_cast<size_t>(slot)] : NO_BANK;
            if (held == NO_BANK || held == banks_->bank) return false;
        }
        const bank_resolution resolved = resolve_bank(switching, state, target);
        if (resolved.bank) {
            const bank_id bank = *resolved.bank;
            if (bank == banks_->bank) return false;
            // The fixed part, where it holds nothing, is outside the image.
            if (bank == NO_BANK && (!banks_->fixed || !banks_->fixed->loaded(target))) return false;
            builder_.map().exits.push_back({address, target, bank, call, state});
            return true;
        }
        const int slot = switching.slot_of(target);
        const bank_slot& window = switching.slots[static_cast<size_t>(slot)];
        const std::string span = hex16(window.first) + "-" + hex16(window.first + window.size - 1);
        if (resolved.why == unresolved::listed_elsewhere) {
            builder_.map().misplaced.emplace_back(resolved.held, static_cast<uint8_t>(slot));
            builder_.note(address, "not followed: the path maps bank " + bank_number_text(resolved.held) +
                                       " into " + span + ", and that bank is listed at " +
                                       hex16(switching.first_of(resolved.held)));
        } else {
            builder_.note(address, "not followed: " + hex16(target) + " lies in the switched slot " + span +
                                       ", and no bank is known there on this path");
        }
        return true;
    }

    // The helper at routine, in the view the call reaches.
    const bank_helper* helper_for(uint16_t routine, const bank_state& state) const {
        constexpr bank_id NOWHERE = -2;
        const bank_id view = image_.loaded(routine)
                                 ? banks_->bank
                                 : resolve_bank(*banks_->switching, state, routine).bank.value_or(NOWHERE);
        for (const bank_helper& helper : banks_->helpers) {
            if (helper.routine == routine && helper.bank == view) return &helper;
        }
        return nullptr;
    }

    // A call to a routine that switches banks: the far call goes on in the
    // bank and at the address it is handed, a switch maps its bank for the
    // rest of the path.
    void call_helper(uint16_t address, uint32_t length, uint16_t routine, const bank_state& held) {
        const bank_helper* helper = helper_for(routine, held);
        if (!helper) return;
        const bank_switching& switching = *banks_->switching;
        std::optional<uint8_t> bank_value;
        std::optional<uint16_t> target;
        switch (helper->form) {
            case helper_form::switch_register: {
                const int slot = switching.slot_of(helper->slot_address);
                if (slot < 0) return;
                const std::optional<uint8_t> value = bank_flow_->value(static_cast<reg8>(helper->bank_register));
                std::optional<bank_id> bank;
                if (value) bank = switching.bank_of_value(*value);
                bank_flow_->map(static_cast<size_t>(slot), bank.value_or(NO_BANK));
                return;
            }
            case helper_form::call_register:
                bank_value = bank_flow_->value(static_cast<reg8>(helper->bank_register));
                target = bank_flow_->pair(helper->target);
                break;
            case helper_form::call_inline:
            case helper_form::call_inline_word_first: {
                const uint32_t after = address + length;
                const bool word_first = helper->form == helper_form::call_inline_word_first;
                const uint32_t bank_at = word_first ? after + 2 : after;
                const uint32_t word_at_ = word_first ? after : after + 1;
                if (bank_at < memory_image::SIZE && image_.loaded(bank_at)) bank_value = image_.byte(bank_at);
                if (word_at_ + 1 < memory_image::SIZE && image_.loaded(word_at_) && image_.loaded(word_at_ + 1)) {
                    target = word_at(static_cast<uint16_t>(word_at_));
                }
                break;
            }
        }
        const std::string what = "the far call through " + hex16(routine);
        if (!bank_value || !target) {
            builder_.note(address, "not followed: " + what + " is handed no known " +
                                       (!bank_value ? "bank" : "address"));
            return;
        }
        const std::optional<bank_id> bank = switching.bank_of_value(*bank_value);
        const int slot = switching.slot_of(*target);
        if (!bank || slot < 0) {
            builder_.note(address, "not followed: " + what + " is handed " +
                                       (!bank ? "the bank " + hex16(*bank_value) + ", which the ROM lacks"
                                              : hex16(*target) + ", outside every slot"));
            return;
        }
        bank_state state = bank_flow_->state();
        state[static_cast<size_t>(slot)] = *bank;
        const bank_resolution resolved = resolve_bank(switching, state, *target);
        if (!resolved.bank) {
            builder_.map().misplaced.emplace_back(*bank, static_cast<uint8_t>(slot));
            builder_.note(address, "not followed: " + what + " maps bank " + bank_number_text(*bank) +
                                       ", which is listed at " + hex16(switching.first_of(*bank)));
            return;
        }
        builder_.refer(address, *target, reference_kind::call);
        if (*resolved.bank == banks_->bank && image_.loaded(*target)) {
            // A call of the helper's that is this view's own: its target is labelled as one.
            builder_.map().code_references.push_back({address, *target, true});
            work_.push_back({*target, address, {}, {}, false, state});
            return;
        }
        builder_.map().exits.push_back({address, *target, *resolved.bank, true, state});
    }

    // The routines this view calls that switch banks for their callers.
    void recognise_helpers() {
        std::vector<bool> seen(memory_image::SIZE, false);
        const code_map& map = builder_.map();
        for (const code_reference& reference : map.code_references) {
            const uint16_t routine = reference.target;
            if (!reference.call || seen[routine] || !image_.loaded(routine)) continue;
            seen[routine] = true;
            std::optional<bank_helper> helper =
                recognise_bank_helper(map, image_, routine, *banks_->switching);
            if (!helper) continue;
            helper->bank = banks_->bank;
            builder_.map().helpers_found.push_back(*helper);
        }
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
            "in-line data (rule " + at_text(rule.target) + ":" + inline_rule_text(rule) + ")";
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
                builder_.note(address, "not followed: the " + what + " at " + at_text(data) +
                                           " would overlap the instruction at " +
                                           at_text(builder_.map().start_covering(at)));
                return std::nullopt;
            }
            if (builder_.reserved_at(at) != reserved::none) {
                builder_.note(address, "not followed: the " + what + " at " + at_text(data) +
                                           " would run into " +
                                           reserved_text(builder_.reserved_at(at)) + " at " +
                                           at_text(at));
                return std::nullopt;
            }
        }
        builder_.reserve(first, extent.length, reserved::inline_data, byte_role::inline_data);
        if (extent.length > 0) builder_.note(data, what);
        if (!extent.complete) {
            builder_.note(address, what + " runs off the image at " + at_text(first + extent.length) +
                                       "; the path ends");
            return std::nullopt;
        }
        return first + extent.length;
    }

    // The table a user's dispatch rule says follows a call to routine.
    void take_inline_table(uint16_t address, uint32_t first, uint16_t routine) {
        if (first >= memory_image::SIZE) return;
        const dispatch_rule& rule = *dispatch_.user_rule(routine);
        take_table(static_cast<uint16_t>(first), address, rule.entries, rule.count,
                   {code_origin::traced, guess_rule::none},
                   "dispatch rule " + at_text(routine) + ": the table after the call");
    }

    void weigh(const flow_guess& guess) {
        switch (guess.kind) {
            case flow_guess_kind::table:
                take_shaped_table(
                    guess.address, guess.at, guess.shape,
                    {code_origin::guessed, guess.shape == table_shape::offsets ||
                                                   guess.shape == table_shape::keyed_offsets
                                               ? guess_rule::offset_table
                                               : guess_rule::address_table});
                return;
            case flow_guess_kind::target:
                try_code(guess.address, guess.at, reference_kind::indirect,
                         "guess: " + jump_text(guess.at) + " at " + at_text(guess.at) + " goes here",
                         guess_rule::register_target);
                return;
            case flow_guess_kind::continuation:
                try_code(guess.address, guess.at, reference_kind::pushed,
                         "guess: return address pushed at " + at_text(guess.at),
                         guess_rule::pushed_return);
                return;
            case flow_guess_kind::dispatch:
                dispatch_.learn(guess.address, guess.pair, entries_of(guess.shape));
                return;
            case flow_guess_kind::pointer_use:
                stored_.use(guess.address, guess.at);
                return;
            case flow_guess_kind::im2_table:
                try_im2_vector(guess.address, guess.at);
                return;
        }
    }

    std::string jump_text(uint16_t at) const {
        const uint8_t first = image_.byte(at);
        if (first == 0xdd) return "jp (ix)";
        if (first == 0xfd) return "jp (iy)";
        if (first == 0xe9) return "jp (hl)";
        if (first == 0xcd || first == JP || (first & 0xc7) == 0xc4 || (first & 0xc7) == 0xc2) {
            return first == JP || (first & 0xc7) == 0xc2 ? "jump" : "call";
        }
        return "ret";
    }

    // Whether a guess may make code of address: loaded, not inside an
    // instruction, not reserved, and not what instructions use as data.
    bool may_be_code(uint16_t address) const {
        if (!image_.loaded(address)) return false;
        const byte_role role = builder_.map().roles[address];
        if (role == byte_role::instruction_start) return true;
        if (role != byte_role::data || builder_.reserved_at(address) != reserved::none) {
            return false;
        }
        return !builder_.is_accessed(address) && !read_through(address);
    }

    // Whether a run read bytes through a pointer loaded with address: a
    // table or text.
    bool read_through(uint16_t address) const {
        for (; reads_seen_ < record_.reads.size(); ++reads_seen_)
            read_[record_.reads[reads_seen_]] = true;
        return read_[address];
    }

    // A byte a table may take.
    bool free_for_table(uint16_t address) const {
        return image_.loaded(address) && builder_.map().roles[address] == byte_role::data &&
               builder_.reserved_at(address) == reserved::none && !declared_code_[address] &&
               !in_jump_row_[address];
    }

    void try_code(uint16_t address, uint16_t at, reference_kind kind, std::string why,
                  guess_rule rule, code_origin origin = code_origin::guessed) {
        if (!may_be_code(address)) return;
        builder_.refer(at, address, kind);
        work_.push_back({address,
                         at,
                         std::move(why),
                         {origin, origin == code_origin::guessed ? rule : guess_rule::none}});
    }

    // A table that a jump or a return went through, read in its shape: a
    // computed jump into jp instructions, words, offsets or keyed entries.
    void take_shaped_table(uint16_t start, uint16_t at, table_shape shape, path_reason reason) {
        if (shape == table_shape::pointer && take_jump_instructions(start, at, reason)) return;
        if (shape == table_shape::target) {
            const bool guessed = reason.origin == code_origin::guessed;
            try_code(start, at, reference_kind::indirect,
                     std::string(guessed ? "guess: " : "") + "the routine called at " + at_text(at) +
                         " jumps here",
                     reason.rule, reason.origin);
            return;
        }
        take_table(start, at,
                   entries_of(shape == table_shape::pointer ? table_shape::words : shape), 0,
                   reason, {});
    }

    // Consecutive jp nn from start, where a computed jump lands.
    bool take_jump_instructions(uint16_t start, uint16_t at, path_reason reason) {
        uint32_t entries = 0;
        for (uint32_t entry = start; entry + 3 <= memory_image::SIZE; entry += 3) {
            const auto address = static_cast<uint16_t>(entry);
            if (image_.byte(address) != JP || !image_.loaded(wrap16(entry + 2))) break;
            const bool decoded = builder_.map().roles[address] == byte_role::instruction_start &&
                                 builder_.map().lengths[address] == 3;
            const bool free = free_for_table(address) && free_for_table(wrap16(entry + 1)) &&
                              free_for_table(wrap16(entry + 2));
            if ((!decoded && !free) || !may_be_code(word_at(wrap16(entry + 1)))) break;
            ++entries;
        }
        if (entries < MIN_JUMP_INSTRUCTIONS) return false;
        builder_.map().jump_rows.push_back({start, entries, 3, 0});
        const std::string listed = "guess: in the jump table at " + at_text(start);
        for (uint32_t i = entries; i-- > 0;) {
            const auto entry = static_cast<uint16_t>(start + 3 * i);
            for (uint32_t byte = 0; byte < 3; ++byte) in_jump_row_[entry + byte] = true;
            builder_.refer(at, entry, reference_kind::indirect);
            work_.push_back(
                {entry, at,
                 i == 0 ? "guess: a jump table for the " + jump_text(at) + " at " + at_text(at)
                        : listed,
                 reason});
        }
        return true;
    }

    // A table of code addresses at start; returns whether one was taken.
    bool take_table(uint16_t start, uint16_t at, dispatch_entries kind, uint32_t count,
                    path_reason reason, const std::string& why) {
        const table_probe probe{[&](uint16_t a) { return free_for_table(a); },
                                [&](uint16_t a) { return may_be_code(a); },
                                [&](uint16_t a) { return builder_.referenced(a); }};
        const read_table table = read_code_table(image_, start, kind, count, probe);
        if (table.entries.empty()) return false;
        const bool words = kind == dispatch_entries::words;
        // Only a table of words alone is listed as dw lines; keyed entries
        // stay bytes.
        for (const table_entry& entry : table.entries) {
            builder_.reserve(entry.at, entry.size, reserved::table,
                             words ? byte_role::word : byte_role::data);
            builder_.mark_referenced(entry.target);
        }
        if (table.length > table.entries.size() * entry_size(kind)) {
            builder_.reserve(start + table.length - 1, 1, reserved::table, byte_role::data);
        }
        (words ? builder_.map().tables : builder_.map().offset_tables).push_back(start);
        builder_.mark_referenced(start);
        const std::string guessed = reason.origin == code_origin::guessed ? "guess: " : "";
        const std::string first_note =
            guessed + (why.empty() ? std::string(entries_text(kind)) + " for the " + jump_text(at) +
                                         " at " + at_text(at)
                                   : why);
        const std::string listed = guessed + "listed in the table at " + at_text(start);
        for (size_t i = 0; i < table.entries.size(); ++i) {
            const table_entry& entry = table.entries[i];
            if (i == 0) {
                builder_.note(entry.at, first_note);
            } else if (!guessed.empty()) {
                builder_.note(entry.at, "guess");
            }
            builder_.refer(entry.at, entry.target, reference_kind::listed);
            work_.push_back(
                {entry.target, entry.at, guessed.empty() ? std::string() : listed, reason});
        }
        return true;
    }

    // Follows the decoded instructions from routine, through its jumps, as
    // one run that starts with what its caller handed it: a routine that
    // jumps through a pair it was given (or a word or offset fetched
    // through it) dispatches, wherever its instructions were traced from.
    void summarise(uint16_t routine) {
        constexpr int LONGEST = 24;
        const code_map& map = builder_.map();
        pair_flow run(image_);
        run.reset(routine);
        std::vector<flow_guess> found;
        uint32_t at = routine;
        for (int i = 0; i < LONGEST && at < memory_image::SIZE; ++i) {
            const auto here = static_cast<uint16_t>(at);
            if (map.roles[here] != byte_role::instruction_start) return;
            const uint32_t length = map.lengths[here];
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(here, length, bytes);
            const size_t told = std::min(length, TELLING_BYTES);
            run.step(here, bytes, told, found);
            for (const flow_guess& guess : found) {
                if (guess.kind == flow_guess_kind::dispatch) {
                    dispatch_.learn(routine, guess.pair, entries_of(guess.shape));
                    return;
                }
            }
            found.clear();
            if (is_unconditional_jump(bytes, told)) {
                const std::optional<uint16_t> target = jump_target(here, bytes, told);
                if (!target) return;
                at = *target;
                continue;
            }
            if (ends_path(bytes, told)) return;
            at += length;
        }
    }

    // A run that meets code decoded before goes on over it in the pair
    // flow alone, as far as a straight run goes: what the run set up (a
    // table in hl) meets the jump that uses it, whichever path came first.
    void flow_through_decoded(uint16_t address) {
        constexpr int FARTHEST = 12;
        const code_map& map = builder_.map();
        uint32_t at = address;
        for (int i = 0; i < FARTHEST && at < memory_image::SIZE; ++i) {
            const auto here = static_cast<uint16_t>(at);
            if (map.roles[here] != byte_role::instruction_start) return;
            const uint32_t length = map.lengths[here];
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(here, length, bytes);
            const size_t told = std::min(length, TELLING_BYTES);
            flow_.step(here, bytes, told, guesses_);
            if (is_unconditional_jump(bytes, told)) {
                const std::optional<uint16_t> target = jump_target(here, bytes, told);
                if (!target) return;
                at = *target;
                continue;
            }
            if (ends_path(bytes, told) || rule_at_[here] >= 0) return;
            at += length;
            // In-line data after a call ends what the flow can follow.
            if (at < memory_image::SIZE && map.roles[at] == byte_role::inline_data) return;
        }
    }

    static std::optional<uint16_t> jump_target(uint16_t address, const uint8_t* bytes,
                                               size_t told) {
        const size_t at = bytes[0] == 0xdd || bytes[0] == 0xfd ? 1 : 0;
        if (bytes[at] == JP && told >= at + 3)
            return static_cast<uint16_t>(bytes[at + 1] | bytes[at + 2] << 8);
        if (told < at + 2) return std::nullopt;
        const auto offset = static_cast<int8_t>(bytes[at + 1]);
        return wrap16(static_cast<uint32_t>(address + static_cast<int32_t>(at) + 2 + offset));
    }

    // Each call and jump to a routine known to dispatch hands it a table.
    void apply_dispatch() {
        if (request_.guess) {
            for (; calls_summarised_ < record_.calls.size(); ++calls_summarised_) {
                const uint16_t routine = record_.calls[calls_summarised_].target;
                if (summarised_[routine]) continue;
                summarised_[routine] = true;
                summarise(routine);
            }
        }
        for (const dispatch_use& use : dispatch_.new_uses(record_.calls, request_.guess)) {
            const dispatch_rule& rule = use.rule;
            const path_reason reason =
                use.user ? path_reason{code_origin::traced, guess_rule::none}
                         : path_reason{code_origin::guessed, guess_rule::dispatch};
            const std::string why = std::string(entries_text(rule.entries)) + " for the " +
                                    (use.user ? "dispatch rule " : "dispatch routine ") +
                                    at_text(rule.routine) + ", handed over at " + at_text(use.at);
            const held_value& held = use.held;
            if (held.variable_known) {
                stored_.use(held.variable, use.at);
                continue;
            }
            if (rule.entries == dispatch_entries::target) {
                if (held.exact) {
                    try_code(held.origin, use.at, reference_kind::indirect,
                             (use.user ? "" : "guess: ") + std::string("the routine at ") +
                                 at_text(rule.routine) + " jumps to what the call at " +
                                 at_text(use.at) + " hands it",
                             reason.rule, reason.origin);
                } else {
                    take_shaped_table(held.origin, use.at, held.shape, reason);
                }
                continue;
            }
            take_table(held.origin, use.at, rule.entries, rule.count, reason, why);
        }
    }

    // Addresses stored in memory that code later jumps or calls through.
    void apply_stores() {
        stored_.learn(record_.stores, builder_.map().code_references);
        for (const stored_use& use : stored_.new_targets()) {
            try_code(use.value, use.stored_at, reference_kind::indirect,
                     "guess: stored at " + at_text(use.stored_at) + ", jumped through at " +
                         at_text(use.used_at),
                     guess_rule::stored_address);
        }
    }

    // Whether the straight run of instructions from address fits the bytes
    // left: free whole instructions until one ends the path or joins code
    // already decoded, never into unloaded, taken or blank bytes.
    bool runs_as_code(uint16_t address) {
        constexpr int TRIAL = 32;
        const code_map& map = builder_.map();
        uint32_t at = address;
        for (int i = 0; i < TRIAL; ++i) {
            if (at >= memory_image::SIZE) return false;
            const auto here = static_cast<uint16_t>(at);
            if (!image_.loaded(here)) return false;
            if (map.roles[here] == byte_role::instruction_start) return true;
            if (map.roles[here] != byte_role::data ||
                builder_.reserved_at(here) != reserved::none || zeros_from_[here] >= NOP_SLIDE) {
                return false;
            }
            const uint32_t length = builder_.decode(here);
            if (length == 0 || builder_.overlapped(here, length) ||
                builder_.first_reserved(here, length) || runs_over_start(here, length)) {
                return false;
            }
            uint8_t bytes[TELLING_BYTES];
            builder_.telling_bytes(here, length, bytes);
            if (ends_path(bytes, std::min(length, TELLING_BYTES))) return true;
            at += length;
        }
        return true;
    }

    void add_machine_vectors() {
        const auto path = [&](uint16_t address) { return runs_as_code(address); };
        for (const machine_vector& vector : plausible_vectors(image_, path)) {
            if (!may_be_code(vector.address) ||
                builder_.map().roles[vector.address] == byte_role::instruction_start) {
                continue;
            }
            builder_.mark_referenced(vector.address);
            // A vector the user or the input gives as an entry is no guess;
            // it is traced here all the same, where the guess would be, so
            // that the other vectors' paths find it taken as they would
            // without the entry.
            const bool given = std::find(request_.entries.begin(), request_.entries.end(),
                                         vector.address) != request_.entries.end();
            if (given) {
                work_.push_back({vector.address, std::nullopt, {}, {}});
                continue;
            }
            // Nothing refers to a vector: the line itself says why it is code.
            builder_.note(vector.address, "guess: " + vector.what);
            work_.push_back({vector.address,
                             std::nullopt,
                             {},
                             {code_origin::guessed, guess_rule::machine_vector}});
        }
    }

    void try_im2_vector(uint16_t table, uint16_t at) {
        const std::optional<uint16_t> handler = im2_handler(image_, table);
        if (!handler) return;
        try_code(*handler, at, reference_kind::indirect,
                 "guess: the IM 2 handler the table at " + at_text(table) + " points to",
                 guess_rule::im2_vector);
    }

    // Rows of jp nn, or of stubs ending in one, in bytes nothing took or
    // already decoded as such: each entry is code. Tells whether it found any.
    bool guess_jump_rows() {
        const code_map& map = builder_.map();
        const auto free = [&](uint16_t address) {
            return !in_jump_row_[address] && map.roles[address] == byte_role::data &&
                   builder_.reserved_at(address) == reserved::none &&
                   !builder_.is_accessed(address);
        };
        const auto decoded_jump = [&](uint16_t address) {
            return !in_jump_row_[address] && map.roles[address] == byte_role::instruction_start &&
                   map.lengths[address] == 3 && image_.byte(address) == JP;
        };
        const auto straight = [&](uint16_t address, uint32_t length) {
            uint32_t at = address;
            while (at < address + length) {
                const auto here = static_cast<uint16_t>(at);
                if (in_jump_row_[here]) return false;
                uint32_t size = 0;
                if (map.roles[here] == byte_role::instruction_start) {
                    size = map.lengths[here];
                } else if (free(here) && !fixed_start_[here]) {
                    size = builder_.decode(here);
                    if (size == 0 || at + size > address + length) return false;
                    for (uint32_t i = 1; i < size; ++i) {
                        if (!free(static_cast<uint16_t>(at + i))) return false;
                    }
                } else {
                    return false;
                }
                uint8_t bytes[TELLING_BYTES];
                builder_.telling_bytes(here, size, bytes);
                if (!goes_straight_on(bytes, std::min(size, TELLING_BYTES))) return false;
                at += size;
            }
            return at == address + length;
        };
        if (jump_opcodes_.empty()) {
            for (uint32_t address = first_loaded_; address < past_loaded_; ++address) {
                const auto at = static_cast<uint16_t>(address);
                if (image_.byte(at) == JP && image_.loaded(at)) jump_opcodes_.push_back(at);
            }
        }
        const std::vector<jump_row> rows = find_jump_rows(
            image_, row_probe{free, [&](uint16_t address) { return may_be_code(address); },
                              decoded_jump, straight, &jump_opcodes_});
        std::vector<jump_row>& found = builder_.map().jump_rows;
        found.insert(found.end(), rows.begin(), rows.end());
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            const std::string in_row = "guess: in the jump table at " + at_text(row->first);
            for (uint32_t i = row->entries; i-- > 0;) {
                const auto entry = static_cast<uint16_t>(row->first + row->step * i);
                for (uint32_t byte = 0; byte < row->step; ++byte) in_jump_row_[entry + byte] = true;
                builder_.mark_referenced(entry);
                work_.push_back(
                    {entry,
                     std::nullopt,
                     i == 0 ? "guess: a jump table of " + std::to_string(row->entries) + " entries"
                            : in_row,
                     {code_origin::guessed, guess_rule::jump_row}});
            }
        }
        return !rows.empty();
    }

    // Whether unreached code may start at address: a free byte right after
    // an instruction that ends its path, no run of text, and a run of
    // instructions from there that fits.
    bool routine_start(uint16_t address) {
        constexpr uint32_t TEXT_RUN = 6;
        const code_map& map = builder_.map();
        if (!image_.loaded(address) || map.roles[address] != byte_role::data ||
            builder_.reserved_at(address) != reserved::none || in_jump_row_[address] ||
            builder_.is_accessed(address) || read_through(address) || address == 0) {
            return false;
        }
        const auto before = static_cast<uint16_t>(address - 1);
        // In-line data that no path went on after: its call never returns.
        if (map.roles[before] != byte_role::inline_data) {
            if (map.roles[before] != byte_role::instruction_start &&
                map.roles[before] != byte_role::instruction_inside) {
                return false;
            }
            const uint16_t last = map.start_covering(before);
            if (wrap16(last + map.lengths[last]) != address || !builder_.ends_path_at(last)) {
                return false;
            }
        }
        if (no_routine_[address]) return false;
        uint32_t printable = 0;
        while (printable < TEXT_RUN && image_.loaded(wrap16(address + printable))) {
            const uint8_t byte = image_.byte(wrap16(address + printable));
            if (byte < 0x20 || byte > 0x7e) break;
            ++printable;
        }
        // A start that failed once stays failed: more code only takes more
        // bytes, and the trial is what a scan costs.
        if (printable >= TEXT_RUN || !runs_as_code(address)) {
            no_routine_[address] = true;
            return false;
        }
        return true;
    }

    // Words in data that name where unreached code starts, two or more
    // close together: each target is code. Tells whether it found any.
    bool guess_data_pointers() {
        const code_map& map = builder_.map();
        const auto free = [&](uint16_t at) {
            return map.roles[at] == byte_role::data && builder_.reserved_at(at) == reserved::none &&
                   !in_jump_row_[at];
        };
        // Per address: 1 where a gap of data starts after code, then 3 once
        // it is found a routine start, 2 once it is found none.
        // Outside the loaded addresses (and the one after them) no gap
        // starts that a loaded word could name usefully: they stay 0.
        std::vector<uint8_t>& gap = gap_marks_;
        const uint32_t gap_end = std::min(past_loaded_ + 1, memory_image::SIZE);
        std::fill(gap.begin() + first_loaded_, gap.begin() + gap_end, 0);
        const byte_role* roles = map.roles.data();
        for (uint32_t address = std::max(first_loaded_, 1u); address < gap_end; ++address) {
            const byte_role before = roles[address - 1];
            gap[address] = roles[address] == byte_role::data && before != byte_role::data &&
                           before != byte_role::word;
        }
        if (word_values_.empty()) {
            word_values_.resize(memory_image::SIZE);
            for (uint32_t address = first_loaded_; address < past_loaded_; ++address) {
                word_values_[address] =
                    static_cast<uint16_t>(image_.byte(static_cast<uint16_t>(address)) |
                                          image_.byte(static_cast<uint16_t>(address + 1)) << 8);
            }
        }
        std::vector<data_pointer> candidates;
        for (uint32_t address = first_loaded_; address + 1 < past_loaded_; ++address) {
            // The rare values that name a gap first, the bytes' own state after.
            const uint16_t value = word_values_[address];
            if ((gap[value] & 1) == 0) continue;
            const auto low = static_cast<uint16_t>(address);
            const auto high = static_cast<uint16_t>(address + 1);
            if (value == low || value == high) continue;
            if (!image_.loaded(low) || !image_.loaded(high) || !free(low) || !free(high)) continue;
            if (gap[value] == 1) gap[value] = routine_start(value) ? 3 : 2;
            if (gap[value] == 3) candidates.push_back({low, value});
        }
        bool found = false;
        for (const data_pointer& pointer : close_pointers(std::move(candidates))) {
            if (map.roles[pointer.target] != byte_role::data) continue;
            builder_.refer(pointer.at, pointer.target, reference_kind::listed);
            work_.push_back({pointer.target,
                             pointer.at,
                             "guess: its address stands in the data at " + at_text(pointer.at),
                             {code_origin::guessed, guess_rule::data_pointer}});
            found = true;
        }
        return found;
    }

    const memory_image& image_;
    const analysis_request& request_;
    map_builder builder_;
    flow_record record_;
    pair_flow flow_;
    std::vector<int32_t> rule_at_;  // per routine: its rule's index, or -1
    // Per address: how many loaded zero bytes start there, up to NOP_SLIDE.
    std::vector<uint16_t> zeros_from_;
    std::vector<pending_path> work_;
    std::vector<flow_guess> guesses_;
    std::vector<bool> in_jump_row_ = std::vector<bool>(memory_image::SIZE, false);
    std::vector<bool> fixed_start_;    // per address: a declared block or sub-block starts here
    std::vector<bool> declared_code_;  // per address: inside a declared code block
    dispatch_routines dispatch_;
    std::vector<bool> summarised_ = std::vector<bool>(memory_image::SIZE, false);
    uint64_t unchanged_since_ = UINT64_MAX;
    std::vector<bool> no_routine_ = std::vector<bool>(memory_image::SIZE, false);
    std::vector<uint8_t> gap_marks_ = std::vector<uint8_t>(memory_image::SIZE, 0);
    std::vector<uint16_t> word_values_;   // per address: the word there, once a scan needs it
    std::vector<uint16_t> jump_opcodes_;  // where the image holds 0xc3, once a scan needs it
    mutable std::vector<bool> read_ = std::vector<bool>(memory_image::SIZE, false);
    mutable size_t reads_seen_ = 0;
    size_t calls_summarised_ = 0;
    stored_addresses stored_;
    const bool follow_flow_;
    const bank_view* banks_;
    std::optional<bank_flow> bank_flow_;  // of a banked program's path
    // The loaded addresses lie in [first_loaded_, past_loaded_): the scans
    // of the whole image look there alone (a bank's view holds one slot).
    const uint32_t first_loaded_;
    const uint32_t past_loaded_;
    bool restart_returns_[8] = {};  // per restart: its routine may return
};

}  // namespace

code_map trace_code(const module_api& module, const memory_image& image,
                    const analysis_request& request) {
    return tracer(module, image, request).run();
}

}  // namespace dir80_host
