// SPDX-License-Identifier: MIT
// What the analysis is asked to find code from, and what the user has
// already decided: gathered from the command line, the control file, the
// inputs' own entry points, execution maps and emulation, then handed to the
// tracer as one value.
#pragma once

#include <cstdint>
#include <vector>

namespace dir80_host {

// How far the in-line data after a call or restart to one routine reaches.
enum class inline_kind : uint8_t {
    count,  // a fixed number of bytes
    until,  // through the first byte equal to the terminator
    nul,    // through a zero byte
    bit7,   // through the first byte with bit 7 set
    word,   // two bytes
};

struct inline_rule {
    uint16_t target;  // the routine that the call or restart goes to
    inline_kind kind;
    uint32_t count = 0;      // for count
    uint8_t terminator = 0;  // for until
};

// What a region declared by the user holds; it overrides the analysis.
enum class block_kind : uint8_t { code, bytes, text, words, zeros, ignore, unused, game_status };

struct declared_block {
    uint16_t first;
    uint32_t length;  // at least 1; may not run past 0xffff
    block_kind kind;
    // For words: each word is the address of code, as in a jump table, and
    // the targets are traced. Otherwise words are data that refers to
    // addresses.
    bool code_targets = false;
};

// Where a dispatch routine finds its table when it is called or jumped to,
// and what the table's entries are. The index is the routine's business: the
// analysis reads the table from its start.
enum class dispatch_table : uint8_t { bc, de, hl, ix, iy, inline_after };
enum class dispatch_entries : uint8_t {
    words,          // little-endian addresses
    offsets,        // bytes, each an offset from its own address
    start_offsets,  // bytes, each an offset from the table's start
    keyed_words,    // a key byte, then an address; a zero key ends the table
    keyed_offsets,  // a key byte, then an offset from the offset's own address
    target,         // no table: the pair holds the code address itself
};

struct dispatch_rule {
    uint16_t routine;
    dispatch_table table = dispatch_table::hl;
    dispatch_entries entries = dispatch_entries::words;
    uint32_t count = 0;  // entries in every table; 0: as many as look like code
};

struct bank_view;

struct analysis_request {
    std::vector<uint16_t> entries;  // trace roots the user or the input gave
    std::vector<inline_rule> inline_rules;
    std::vector<declared_block> blocks;  // ordered by address, not overlapping
    std::vector<uint16_t> executed;      // instruction starts an emulator saw run
    std::vector<uint16_t> emulated;      // instruction starts that --emulate ran
    std::vector<dispatch_rule> dispatch_rules;  // routines the user says dispatch
    bool guess = true;                   // follow address tables and pushed addresses
    // The image holds the machine's own code at 0x0000: its restarts and
    // NMI are entries where their bytes look like code (a guess).
    bool machine_vectors = false;
    bool data_labels = false;            // label what register-pair loads load
    // One view of a banked program: how its paths switch banks and where
    // they go on; none for a program without banks.
    const bank_view* banks = nullptr;
};

// Whether another view of a banked program hands the request roots.
bool handed_roots(const analysis_request& request);

// Whether request gives the tracer anywhere to start: an entry, an executed
// address, or a declared block of code or words.
inline bool has_roots(const analysis_request& request) {
    for (const declared_block& block : request.blocks) {
        if (block.kind == block_kind::code || block.kind == block_kind::words) return true;
    }
    return !request.entries.empty() || !request.executed.empty() || !request.emulated.empty() ||
           handed_roots(request);
}

}  // namespace dir80_host
