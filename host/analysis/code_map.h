// SPDX-License-Identifier: MIT
// Which bytes of the image are instructions, found by following the flow of
// control from entry points or by decoding a range in turn, together with
// the references those instructions make and the problems met on the way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_request.h"
#include "analysis/bank_paths.h"
#include "analysis/guess_rules.h"
#include "analysis/jump_rows.h"
#include "image/address_range.h"
#include "image/memory_image.h"
#include "module/module_loader.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// How the tracer came to an instruction: on a path from an entry point or a
// declared block, from a guess (a pushed address, an address table), from an
// execution map, or from an instruction the built-in emulator ran. A path's
// instructions and the targets it leads to share its root's origin.
enum class code_origin : uint8_t { traced, guessed, mapped, emulated };

// inline_data: bytes that a call or restart takes from behind itself, by an
// in-line rule. word: a byte of an address table's words.
enum class byte_role : uint8_t { data, instruction_start, instruction_inside, inline_data, word };

struct code_reference {
    uint16_t from;
    uint16_t target;
    bool call;  // call or restart, else a jump
};

// How an instruction, or a table's word, refers to an address.
enum class reference_kind : uint8_t {
    call,      // call or restart
    jump,      // jp, jr or djnz
    load,      // what a register pair holds after ld rr,nn or ld rr,(nn)
    access,    // memory read or written: ld a,(nn), ld (nn),hl and the like
    listed,    // a word of an address table
    pushed,    // pushed, or put on the stack, and left for a ret
    indirect,  // where jp (hl), (ix) or (iy) goes, the pair holding it as loaded
};

struct cross_reference {
    uint16_t from;  // the instruction, or the table's word
    uint16_t target;
    reference_kind kind;
    bank_id from_bank = NO_BANK;  // of a banked program: the switched bank from lies in
};

// A remark for the line at address: why a path was not followed there.
struct address_note {
    uint16_t address;
    std::string text;
};

struct code_map {
    code_map();
    // Without the per-address lists: for a part of a map that keeps them
    // apart (slot_map.h).
    struct lists_only {};
    explicit code_map(lists_only) {}

    // The instruction start whose bytes cover address (an inside byte).
    uint16_t start_covering(uint16_t address) const;

    std::vector<byte_role> roles;   // per address
    std::vector<uint16_t> lengths;  // per instruction start
    std::vector<code_origin> origins;  // per instruction start
    std::vector<guess_rule> rules;     // per instruction start: the guess that made it, if any
    std::vector<code_reference> code_references;
    std::vector<uint16_t> data_references;  // what register-pair loads load
    std::vector<address_note> notes;        // sorted by address
    std::vector<cross_reference> cross_references;  // in the order found
    // Tables of code addresses, ascending: those the analysis found and
    // declared word blocks whose words are code addresses.
    std::vector<uint16_t> tables;
    std::vector<uint16_t>
        offset_tables;  // tables of offsets to code (or keys and offsets), ascending
    std::vector<jump_row> jump_rows;                // guessed jump tables, ascending
    std::vector<address_note> guesses;  // sorted: code that only a guess found, and why
    // Where two of the user's declarations cannot both hold, sorted; each
    // is also a note.
    std::vector<address_note> conflicts;
    // Of one view of a banked program: the paths that go on in another
    // view, in the order found, and the routines here that switch banks.
    std::vector<bank_exit> exits;
    std::vector<bank_helper> helpers_found;
    // Banks paths mapped into a slot other than the one they are listed in.
    std::vector<std::pair<bank_id, uint8_t>> misplaced;
};

// Follows every path from the entries (loaded addresses): instructions in
// order, and each code reference the module reports, until a path ends, runs
// out of the image or meets bytes already taken. Each address is decoded at
// most once. Data references are asked for only when wanted. The module's
// session must be started with callbacks that serve image. Code references
// that leave the image are recorded, but not remarked on (see below).
code_map trace_code(const module_api& module, const memory_image& image,
                    const std::vector<uint16_t>& entries, bool want_data_references);

// Traces as above from every root of request: its entries, declared code
// blocks, the targets of declared word blocks, executed addresses and
// emulated ones, in that order (an instruction keeps the origin of the
// first root that reaches it).
// The other declared blocks are data no path enters. A call or restart to
// a routine with an in-line rule is followed by the rule's data, and its
// path goes on after it; an in-line rule for a restart that the module
// measures with parameters (mtx) replaces the module's measure. Once every
// root is traced, and with request.guess, the tracer guesses: address
// tables that a jump or a return went through, the targets of jp (hl) that
// a path loaded, and addresses a path pushed as return addresses; each
// guessed root is traced in turn, and may lead to more guesses. When none
// is left, rows of jp nn in the bytes still free are jump tables, whose
// entries are traced in turn, and so on until no row is found.
code_map trace_code(const module_api& module, const memory_image& image,
                    const analysis_request& request);

// How many instruction starts of map came from each origin, indexed by
// code_origin.
std::array<size_t, 4> count_origins(const code_map& map);

// How many guessed instruction starts each rule made, indexed by guess_rule.
std::array<size_t, GUESS_RULES> count_rules(const code_map& map);

// The origin's name, as the listing's origin column shows it.
const char* name_of(code_origin origin);

// Remarks on each instruction whose code reference leaves the image, unless
// named holds a symbol for the target: a call into a known routine outside
// needs no remark.
void note_references_outside(code_map& map, const memory_image& image, const symbol_table& named);

// Decodes range as a linear listing does, one instruction after the other.
code_map sweep_code(const module_api& module, const memory_image& image, const address_range& range,
                    bool want_data_references);

}  // namespace dir80_host
