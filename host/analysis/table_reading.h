// SPDX-License-Identifier: MIT
// Reading a table of code addresses from its start: words, byte offsets
// (from each byte's own address or from the table's start), or entries of a
// key byte and a word or an offset, as interpreters keep their commands. The
// table ends at its count, or where an entry cannot be one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/analysis_request.h"
#include "image/memory_image.h"

namespace dir80_host {

struct table_entry {
    uint16_t at;      // the entry's first byte (its key, for keyed entries)
    uint32_t size;    // its bytes
    uint16_t target;  // the code it names
};

struct table_probe {
    // The byte may belong to the table: loaded and nothing else took it.
    std::function<bool(uint16_t)> free;
    // The address may be code.
    std::function<bool(uint16_t)> may_be_code;
    // Something else refers to the byte: past the start, the table ends there.
    std::function<bool(uint16_t)> referenced;
};

struct read_table {
    std::vector<table_entry> entries;
    uint32_t length = 0;  // bytes, with a keyed table's closing zero
};

// The entries of the table at start. With a count, up to count entries;
// without one, as long as each entry's bytes are free, none but the first
// is referenced, its target may be code and lies outside the table so far,
// and the table does not reach the nearest target it names (code follows
// a table, seldom lies in it). A zero key ends a keyed table.
read_table read_code_table(const memory_image& image, uint16_t start, dispatch_entries kind,
                           uint32_t count, const table_probe& probe);

// The bytes an entry of kind takes: 2 for words, 1 for offsets, a key more.
uint32_t entry_size(dispatch_entries kind);

}  // namespace dir80_host
