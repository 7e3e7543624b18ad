// SPDX-License-Identifier: MIT
// Counts every heap allocation of the process. Linking allocation_counter.cpp
// replaces the global operator new and malloc, calloc, realloc,
// aligned_alloc and posix_memalign with counting versions that forward to
// the real allocator, so only a test binary of its own may link it.
#pragma once

#include <cstdint>

namespace test_support {

// Allocations made so far by the whole process.
uint64_t allocation_count();

}  // namespace test_support
