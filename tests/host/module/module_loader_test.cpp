// SPDX-License-Identifier: MIT
// Loading the built module by path, and the loader's errors.
#include "module/module_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "errors.h"

namespace {

using namespace dir80_host;

std::string load_error(const std::string& path) {
    try {
        const loaded_module module(path);
    } catch (const input_error& e) {
        return e.what();
    }
    return "";
}

uint8_t nop_image[65536];

int read_nops(uint32_t address, uint8_t* value) {
    *value = nop_image[address];
    return 1;
}

TEST(module_loader, resolves_all_six_entry_points_of_the_built_module) {
    const loaded_module module(DIR80_MODULE_PATH);
    const module_api& api = module.api();
    int32_t reserved = 0;
    ASSERT_EQ(api.init(read_nops, nullptr, &reserved), 1);
    const char* message = nullptr;
    ASSERT_EQ(api.options("noop", &message), 1);
    char line[1024];
    int32_t length = 0;
    ASSERT_EQ(api.disassemble(0, &length, line), 1);
    EXPECT_STREQ(line, "nop");
    EXPECT_EQ(length, 1);
    int32_t target = -1;
    EXPECT_EQ(api.ref_code(0, &target), 0);
    EXPECT_EQ(api.ref_data(0, &target), 0);
    EXPECT_EQ(api.options("bogus", &message), 0);
    EXPECT_STREQ(message, "must be one of: sym, nosym, op, noop, ill, noill, mtx, nomtx");
    api.term();
}

TEST(module_loader, reports_a_missing_module_and_a_missing_entry_point) {
    EXPECT_EQ(load_error("/nonexistent/libdir80.so"),
              "cannot load module: /nonexistent/libdir80.so: cannot open shared object file: No "
              "such file or directory");
    EXPECT_EQ(load_error(PARTIAL_MODULE_PATH), std::string("module ") + PARTIAL_MODULE_PATH +
                                                   " has no entry point vodis_disassemble");
}

TEST(module_loader, never_searches_the_library_path_for_a_bare_name) {
    // libc.so.6 is on every library path; a bare name must mean ./libc.so.6.
    EXPECT_EQ(load_error("libc.so.6"),
              "cannot load module: ./libc.so.6: cannot open shared object file: No such file or "
              "directory");
}

TEST(module_loader, tells_the_path_it_loaded) {
    EXPECT_EQ(loaded_module(DIR80_MODULE_PATH).path(), DIR80_MODULE_PATH);
}

}  // namespace
