// SPDX-License-Identifier: MIT
#include "support/allocation_counter.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> allocations{0};

// The allocator that the replacements forward to: the next definition after
// this binary's (the C library's, or a sanitizer's), so that memory from
// functions that allocate without calling malloc by name is freed by the
// allocator that made it.
struct real_allocator {
    void* (*malloc)(size_t);
    void* (*calloc)(size_t, size_t);
    void* (*realloc)(void*, size_t);
    void (*free)(void*);
    void* (*aligned_alloc)(size_t, size_t);
    int (*posix_memalign)(void**, size_t, size_t);
};

template <typename F>
F next_definition(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Looking the functions up may itself allocate; those few early requests are
// served from a static arena that is never freed.
alignas(std::max_align_t) unsigned char bootstrap_arena[4096];
size_t bootstrap_used = 0;
bool resolving = false;

void* bootstrap_allocate(size_t size) {
    constexpr size_t ALIGN = alignof(std::max_align_t);
    size = (size + ALIGN - 1) / ALIGN * ALIGN;
    if (bootstrap_used + size > sizeof bootstrap_arena) return nullptr;
    void* p = bootstrap_arena + bootstrap_used;
    bootstrap_used += size;
    return p;
}

bool from_bootstrap(const void* p) {
    const auto* byte = static_cast<const unsigned char*>(p);
    return byte >= bootstrap_arena && byte < bootstrap_arena + sizeof bootstrap_arena;
}

const real_allocator& real() {
    static const real_allocator resolved = [] {
        resolving = true;
        real_allocator r{
            next_definition<decltype(r.malloc)>("malloc"),
            next_definition<decltype(r.calloc)>("calloc"),
            next_definition<decltype(r.realloc)>("realloc"),
            next_definition<decltype(r.free)>("free"),
            next_definition<decltype(r.aligned_alloc)>("aligned_alloc"),
            next_definition<decltype(r.posix_memalign)>("posix_memalign"),
        };
        resolving = false;
        if (!r.malloc || !r.calloc || !r.realloc || !r.free || !r.aligned_alloc ||
            !r.posix_memalign)
            std::abort();
        return r;
    }();
    return resolved;
}

void count() { allocations.fetch_add(1, std::memory_order_relaxed); }

void* new_or_throw(size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* aligned_new_or_throw(size_t size, std::align_val_t align) {
    const auto alignment = static_cast<size_t>(align);
    size = (size + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, size ? size : alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace test_support {

uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

}  // namespace test_support

extern "C" {

void* malloc(size_t size) {
    if (resolving) return bootstrap_allocate(size);
    count();
    return real().malloc(size);
}

void* calloc(size_t n, size_t size) {
    if (resolving) return bootstrap_allocate(n * size);  // the arena is zeroed
    count();
    return real().calloc(n, size);
}

void* realloc(void* p, size_t size) {
    count();
    return real().realloc(p, size);
}

void free(void* p) {
    if (!p || from_bootstrap(p)) return;
    real().free(p);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return real().aligned_alloc(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    count();
    return real().posix_memalign(out, alignment, size);
}

}  // extern "C"

void* operator new(size_t size) { return new_or_throw(size); }
void* operator new[](size_t size) { return new_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new(size_t size, std::align_val_t align) {
    return aligned_new_or_throw(size, align);
}
void* operator new[](size_t size, std::align_val_t align) {
    return aligned_new_or_throw(size, align);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
