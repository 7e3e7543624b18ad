// SPDX-License-Identifier: MIT
// Finding the module without --module: the folders looked in, their order,
// and the message when none holds it.
#include "module/module_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors.h"

namespace {

using namespace dir80_host;
namespace fs = std::filesystem;

const char* const MODULE = "libdir80.so.1";

// A prefix of its own per test: prefix/bin holds the program, and the
// module goes into whichever folders a case names.
class module_location : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dir80_module_location_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        prefix = pattern;
        fs::create_directories(prefix / "bin");
    }
    void TearDown() override { fs::remove_all(prefix); }
    void put_module(const fs::path& folder) {
        fs::create_directories(prefix / folder);
        std::ofstream(prefix / folder / MODULE) << "module";
    }
    std::vector<fs::path> folders() const {
        return module_folders(prefix / "bin", "../lib/x86_64-linux-gnu", "../lib");
    }
    std::string found() const { return find_module(folders(), MODULE); }
    fs::path prefix;
};

TEST_F(module_location, looks_beside_the_program_then_installed_then_in_the_build_tree) {
    const std::vector<fs::path> expected = {prefix / "bin", prefix / "lib" / "x86_64-linux-gnu",
                                            prefix / "lib"};
    EXPECT_EQ(folders(), expected);
}

TEST_F(module_location, names_each_folder_once_when_the_layouts_agree) {
    const std::vector<fs::path> expected = {prefix / "bin", prefix / "lib"};
    EXPECT_EQ(module_folders(prefix / "bin", "../lib", "../lib"), expected);
    EXPECT_EQ(module_folders(prefix / "bin", "../lib/", "./../lib"), expected);
}

TEST_F(module_location, finds_the_module_in_each_folder) {
    for (const char* folder : {"lib", "lib/x86_64-linux-gnu", "bin"}) {
        put_module(folder);
        EXPECT_EQ(found(), (prefix / folder / MODULE).string()) << folder;
    }
}

TEST_F(module_location, prefers_the_installed_layout_to_the_build_tree) {
    put_module("lib");
    put_module("lib/x86_64-linux-gnu");
    EXPECT_EQ(found(), (prefix / "lib" / "x86_64-linux-gnu" / MODULE).string());
}

TEST_F(module_location, takes_no_folder_of_the_module_s_name) {
    fs::create_directories(prefix / "bin" / MODULE);
    put_module("lib");
    EXPECT_EQ(found(), (prefix / "lib" / MODULE).string());
}

TEST_F(module_location, names_every_folder_and_module_when_none_holds_it) {
    try {
        found();
        FAIL() << "found a module that is not there";
    } catch (const input_error& e) {
        const std::string p = prefix.string();
        EXPECT_EQ(std::string(e.what()), "cannot find the module libdir80.so.1 (looked in " + p +
                                             "/bin, " + p + "/lib/x86_64-linux-gnu, " + p +
                                             "/lib); name it with --module PATH");
    }
}

TEST(module_location_of_the_build, finds_the_built_module_from_the_test_program) {
    // The test program runs from the build's bin folder, as dir80 does.
    EXPECT_TRUE(fs::equivalent(find_module_for_program("unused"), DIR80_MODULE_PATH));
}

TEST(module_location_of_the_build, takes_the_module_option_first) {
    EXPECT_EQ(module_to_load("elsewhere/mine.so", "unused"), "elsewhere/mine.so");
}

}  // namespace
