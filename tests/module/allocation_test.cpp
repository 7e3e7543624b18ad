// SPDX-License-Identifier: MIT
// Rendering allocates nothing: whole 64 KiB images, every option combination,
// with symbols and refused reads, through the exported entry points, while
// every allocation of the process is counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dir80.h"
#include "support/allocation_counter.h"

namespace {

using test_support::allocation_count;

uint8_t memory[65536];
bool refuse_some_reads = false;

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Callbacks that allocate nothing themselves.
int read_mem(uint32_t address, uint8_t* value) {
    if (refuse_some_reads && mix(address) % 53 == 0) return 0;
    *value = memory[address];
    return 1;
}

// Names every fourth address, with offsets and the "$" names that count as
// none, so that every symbol path runs.
int get_symbol(uint32_t address, char* name, int32_t* offset) {
    if (address % 4 != 0) return 0;
    static const char* const NAMES[] = {"start", "$local", "buffer", "table"};
    const uint32_t pick = mix(address);
    std::strcpy(name, NAMES[pick % 4]);
    *offset = static_cast<int32_t>(pick % 3) * 5;
    return 1;
}

void fill_random(uint32_t seed) {
    for (uint32_t i = 0; i < sizeof memory; ++i) memory[i] = static_cast<uint8_t>(mix(i ^ seed));
}

// Prefixes and restarts with in-line parameters between random bytes.
void fill_prefix_and_restart_rich(uint32_t seed) {
    static const uint8_t LEADS[] = {0xdd, 0xfd, 0xcb, 0xed, 0xd7, 0xef, 0xcf, 0x2a, 0xed, 0x3a};
    fill_random(seed);
    for (uint32_t i = 0; i < sizeof memory; i += 3) memory[i] = LEADS[mix(i + seed) % sizeof LEADS];
}

const char* const OPTION_SETS[] = {
    "sym,op,ill,nomtx",     "sym,op,ill,mtx",     "sym,op,noill,nomtx",     "sym,op,noill,mtx",
    "sym,noop,ill,nomtx",   "sym,noop,ill,mtx",   "sym,noop,noill,nomtx",   "sym,noop,noill,mtx",
    "nosym,op,ill,nomtx",   "nosym,op,ill,mtx",   "nosym,op,noill,nomtx",   "nosym,op,noill,mtx",
    "nosym,noop,ill,nomtx", "nosym,noop,ill,mtx", "nosym,noop,noill,nomtx", "nosym,noop,noill,mtx",
};

struct pass_result {
    uint64_t allocations = 0;
    uint32_t rendered = 0;  // calls that returned 1
    uint32_t failed = 0;
    uint64_t text_bytes = 0;
};

// One call at every address of the image, and every reference query.
pass_result render_every_address() {
    pass_result result;
    char line[1024];
    const uint64_t before = allocation_count();
    for (uint32_t address = 0; address < 65536; ++address) {
        int32_t length = 0;
        if (vodis_disassemble(address, &length, line)) {
            ++result.rendered;
            result.text_bytes += std::strlen(line);
        } else {
            ++result.failed;
        }
        int32_t reference;
        vodis_ref_code(address, &reference);
        vodis_ref_data(address, &reference);
    }
    result.allocations = allocation_count() - before;
    return result;
}

void expect_no_allocation_in_any_combination(const char* image) {
    int32_t reserved = 0;
    vodis_init(read_mem, get_symbol, &reserved);
    for (const char* options : OPTION_SETS) {
        for (bool refuse : {false, true}) {
            const char* message = nullptr;
            ASSERT_EQ(vodis_options(options, &message), 1) << options;
            refuse_some_reads = refuse;
            const pass_result r = render_every_address();
            const std::string where =
                std::string(image) + ", " + options + (refuse ? ", some reads refused" : "");
            EXPECT_EQ(r.allocations, 0u) << where;
            // The pass really rendered: on readable memory every call
            // succeeds, and the lines are not empty.
            if (refuse) {
                EXPECT_GT(r.failed, 0u) << where;
            } else {
                EXPECT_EQ(r.rendered, 65536u) << where;
            }
            EXPECT_GT(r.text_bytes, 65536u * 3) << where;
        }
    }
    refuse_some_reads = false;
}

TEST(allocation_counter, counts_operator_new_and_malloc) {
    // Through a volatile pointer, so that the compiler cannot drop a pair.
    static void* volatile kept;
    uint64_t before = allocation_count();
    kept = new int(7);
    delete static_cast<int*>(kept);
    EXPECT_EQ(allocation_count() - before, 1u);

    before = allocation_count();
    kept = std::malloc(16);
    kept = std::realloc(kept, 64);
    std::free(kept);
    kept = std::calloc(4, 4);
    std::free(kept);
    EXPECT_EQ(allocation_count() - before, 3u);

    before = allocation_count();
    std::string grown(100, 'x');
    kept = &grown;
    EXPECT_GE(allocation_count() - before, 1u);
}

TEST(allocation, rendering_random_images_allocates_nothing) {
    fill_random(0x1234);
    expect_no_allocation_in_any_combination("random bytes");
}

TEST(allocation, rendering_prefixes_and_restart_parameters_allocates_nothing) {
    fill_prefix_and_restart_rich(0x5678);
    expect_no_allocation_in_any_combination("prefixes and restarts");
}

}  // namespace
