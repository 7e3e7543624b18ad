// SPDX-License-Identifier: MIT
// dir80.dll as a Windows host loads it: the six decorated names resolve into
// the DLL, no other spelling of them does, and a freshly loaded copy starts
// with the option flags at their load values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_host.h"
#include "windows/dll_module.h"

namespace {

using test_support::test_host;
using windows_host::dll_module;
using windows_host::EXPORT_NAMES;
using windows_host::suite_module;

HMODULE module_holding(const void* address) {
    HMODULE holder = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        static_cast<const char*>(address), &holder);
    return holder;
}

TEST(dll_exports, the_six_decorated_names_resolve_into_dir80_dll) {
    const HMODULE dll = suite_module().handle();
    ASSERT_NE(dll, nullptr);
    ASSERT_NE(dll, GetModuleHandleA(nullptr));
    for (const auto& e : EXPORT_NAMES) {
        const FARPROC entry = GetProcAddress(dll, e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(module_holding(reinterpret_cast<const void*>(entry)), dll) << e.name;
    }
    // The suite's own vodis_* functions forward there rather than being the
    // module's code linked into the test program.
    EXPECT_EQ(module_holding(reinterpret_cast<const void*>(suite_module().api().init)), dll);
    EXPECT_NE(module_holding(reinterpret_cast<const void*>(&vodis_init)), dll);
}

TEST(dll_exports, no_other_spelling_of_an_entry_point_is_exported) {
    const HMODULE dll = suite_module().handle();
    ASSERT_NE(dll, nullptr);
    for (const auto& e : EXPORT_NAMES) {
        const std::string decorated = e.name;
        const std::string bare = decorated.substr(1, decorated.find('@') - 1);
        const std::string count = decorated.substr(decorated.find('@'));
        // The plain C name, mingw's own decorated form without the
        // underscore, the underscore alone, and a wrong argument count.
        const std::vector<std::string> others = {bare, bare + count, "_" + bare, "_" + bare + "@4"};
        for (const std::string& other : others)
            EXPECT_EQ(GetProcAddress(dll, other.c_str()), nullptr) << other << " is exported";
    }
}

// A copy of dir80.dll under another name loads as a module of its own, with
// the state a host finds when it first loads the DLL.
class fresh_dll : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[MAX_PATH];
        char file[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
        ASSERT_NE(GetTempFileNameA(folder, "d80", 0, file), 0u);
        copy_path = file;
        ASSERT_TRUE(CopyFileA(windows_host::module_beside_program().c_str(), file, FALSE));
        ASSERT_TRUE(copy.load(copy_path)) << copy.error();
        ASSERT_NE(copy.handle(), suite_module().handle());
    }
    void TearDown() override {
        copy.unload();
        if (!copy_path.empty()) DeleteFileA(copy_path.c_str());
    }
    std::string render(uint16_t address) {
        char line[512] = "";
        int32_t length = 0;
        if (copy.api().disassemble(address, &length, line) != 1) return "(failed)";
        return line;
    }
    std::string copy_path;
    dll_module copy;
    test_host host;
};

TEST_F(fresh_dll, calls_before_any_init_fail_without_touching_results) {
    int32_t length = 77;
    int32_t target = 88;
    char line[512] = "untouched";
    EXPECT_EQ(copy.api().disassemble(0, &length, line), 0);
    EXPECT_EQ(copy.api().ref_code(0, &target), 0);
    EXPECT_EQ(copy.api().ref_data(0, &target), 0);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(target, 88);
    EXPECT_STREQ(line, "untouched");
    copy.api().term();
}

TEST_F(fresh_dll, starts_with_sym_op_ill_and_nomtx) {
    // The suite's own module has its flags changed by other tests; the copy
    // must not see that.
    const char* message = nullptr;
    ASSERT_EQ(suite_module().api().options("nosym,noop,noill,mtx", &message), 1);
    host.install();
    int32_t reserved = 0;
    ASSERT_EQ(copy.api().init(&test_host::read_mem, &test_host::get_symbol, &reserved), 1);
    host.poke(0x4000, {0x21, 0x00, 0x80});
    host.poke(0x4010, {0xcb, 0x30});
    host.poke(0x4020, {0xef, 0x05});
    host.name(0x8000, "buffer");
    EXPECT_EQ(render(0x4000), "@210080   ld      hl,0x8000{buffer}");
    EXPECT_EQ(render(0x4010), "@cb30     ???     b illegal-shift/rotate-op");
    EXPECT_EQ(render(0x4020), "@ef       rst     0x28");
    test_support::reset_options();
}

TEST_F(fresh_dll, options_set_before_init_hold_for_the_session) {
    const char* message = nullptr;
    EXPECT_EQ(copy.api().options("noop,mtx", &message), 1);
    host.install();
    int32_t reserved = 1234;
    EXPECT_EQ(copy.api().init(&test_host::read_mem, &test_host::get_symbol, &reserved), 1);
    EXPECT_EQ(reserved, 1234);
    host.poke(0x4020, {0xef, 0x05});
    EXPECT_EQ(render(0x4020), "rst     0x28{err},0x05");
}

}  // namespace
