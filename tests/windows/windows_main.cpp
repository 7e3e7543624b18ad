// SPDX-License-Identifier: MIT
// Loads dir80.dll before any test runs. A DLL that does not load, or lacks
// an entry point, fails the run outright rather than skipping tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "windows/dll_module.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    windows_host::dll_module& module = windows_host::suite_module();
    if (!module.load(windows_host::module_beside_program())) {
        std::fprintf(stderr, "dir80.dll: %s\n", module.error().c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
