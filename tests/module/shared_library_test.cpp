// SPDX-License-Identifier: MIT
// libdir80.so as a host sees it: loaded at run time, its six entry points
// resolved by name. The library is loaded fresh in this process, so the
// first test sees the module as it is before any vodis_init.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dir80.h"

namespace {

struct module_api {
    void* handle = nullptr;
    decltype(&vodis_init) init = nullptr;
    decltype(&vodis_disassemble) disassemble = nullptr;
    decltype(&vodis_ref_code) ref_code = nullptr;
    decltype(&vodis_ref_data) ref_data = nullptr;
    decltype(&vodis_options) options = nullptr;
    decltype(&vodis_term) term = nullptr;
};

template <typename F>
void resolve(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(out, nullptr) << name << " is not exported";
}

module_api& api() {
    static module_api loaded = [] {
        module_api m;
        m.handle = dlopen(DIR80_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m.handle) return m;
        resolve(m.handle, "vodis_init", m.init);
        resolve(m.handle, "vodis_disassemble", m.disassemble);
        resolve(m.handle, "vodis_ref_code", m.ref_code);
        resolve(m.handle, "vodis_ref_data", m.ref_data);
        resolve(m.handle, "vodis_options", m.options);
        resolve(m.handle, "vodis_term", m.term);
        return m;
    }();
    return loaded;
}

uint8_t image[65536];

int read_image(uint32_t address, uint8_t* value) {
    *value = image[address];
    return 1;
}

int name_0x8000(uint32_t address, char* name, int32_t* offset) {
    if (address != 0x8000) return 0;
    std::strcpy(name, "buffer");
    *offset = 0;
    return 1;
}

TEST(shared_library, loads_and_resolves_all_six_entry_points) {
    ASSERT_NE(api().handle, nullptr) << dlerror();
    EXPECT_NE(api().term, nullptr);
}

// Runs first: this process has not started a session in the loaded copy.
TEST(shared_library, calls_before_any_init_fail_without_touching_results) {
    module_api& m = api();
    ASSERT_NE(m.handle, nullptr);
    int32_t length = 77;
    int32_t target = 88;
    char line[512] = "untouched";
    EXPECT_EQ(m.disassemble(0, &length, line), 0);
    EXPECT_EQ(m.ref_code(0, &target), 0);
    EXPECT_EQ(m.ref_data(0, &target), 0);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(target, 88);
    EXPECT_STREQ(line, "untouched");
    m.term();

    // Options set before the session hold for it.
    const char* message = nullptr;
    EXPECT_EQ(m.options("noop", &message), 1);
    int32_t reserved = 1234;
    EXPECT_EQ(m.init(read_image, name_0x8000, &reserved), 1);
    EXPECT_EQ(reserved, 1234);
    image[0x4000] = 0x21;
    image[0x4001] = 0x00;
    image[0x4002] = 0x80;
    ASSERT_EQ(m.disassemble(0x4000, &length, line), 1);
    EXPECT_STREQ(line, "ld      hl,0x8000{buffer}");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(m.options("op", &message), 1);
}

TEST(shared_library, renders_the_overview_example_through_the_exports) {
    module_api& m = api();
    ASSERT_NE(m.handle, nullptr);
    int32_t reserved = 0;
    m.init(read_image, name_0x8000, &reserved);
    image[0x4000] = 0x21;
    image[0x4001] = 0x00;
    image[0x4002] = 0x80;
    int32_t length = 0;
    char line[512];
    ASSERT_EQ(m.disassemble(0x4000, &length, line), 1);
    EXPECT_STREQ(line, "@210080   ld      hl,0x8000{buffer}");
    EXPECT_EQ(length, 3);
    int32_t value = 0;
    EXPECT_EQ(m.ref_data(0x4000, &value), 1);
    EXPECT_EQ(value, 0x8000);
}

}  // namespace
