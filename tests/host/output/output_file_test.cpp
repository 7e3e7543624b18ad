// SPDX-License-Identifier: MIT
// Writing outputs: all of them or none, the old files untouched when one
// fails, no temporary left behind, and no input overwritten.
#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "errors.h"
#include "inputs/file_reading.h"

namespace {

namespace fs = std::filesystem;
using namespace dir80_host;

class output_files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dir80-output-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        forget_files_read();
    }
    void TearDown() override {
        forget_files_read();
        fs::remove_all(folder);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string content(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }
    fs::path folder;
};

TEST_F(output_files, replace_old_files_and_make_new_ones_with_their_modes) {
    put("old.lst", "previous listing\n");
    ASSERT_EQ(chmod(path("old.lst").c_str(), 0640), 0);
    write_outputs({{path("old.lst"), "new listing\n"}, {path("new.ctl"), "c 0x4000\n"}});
    EXPECT_EQ(content("old.lst"), "new listing\n");
    EXPECT_EQ(content("new.ctl"), "c 0x4000\n");
    EXPECT_EQ(fs::status(path("old.lst")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), 2u) << "a temporary was left behind";
}

TEST_F(output_files, one_output_that_fails_leaves_every_target_as_it_was) {
    put("old.lst", "previous listing\n");
    EXPECT_THROW(
        write_outputs({{path("old.lst"), "new listing\n"}, {path("missing/x.sym"), "x equ 1\n"}}),
        input_error);
    EXPECT_EQ(content("old.lst"), "previous listing\n");
    EXPECT_EQ(entries(), 1u) << "a temporary was left behind";
}

TEST_F(output_files, a_link_is_followed_not_replaced) {
    put("real.lst", "previous\n");
    fs::create_symlink("real.lst", path("link.lst"));
    write_output("new\n", path("link.lst"));
    EXPECT_TRUE(fs::is_symlink(path("link.lst")));
    EXPECT_EQ(content("real.lst"), "new\n");
}

TEST_F(output_files, a_dangling_link_gets_its_target_made_through_links_of_links) {
    fs::create_directory(path("sub"));
    fs::create_symlink("../made.lst", path("sub/dangling.lst"));
    fs::create_symlink("sub/dangling.lst", path("link.lst"));
    write_output("new\n", path("link.lst"));
    EXPECT_TRUE(fs::is_symlink(path("link.lst")));
    EXPECT_TRUE(fs::is_symlink(path("sub/dangling.lst")));
    EXPECT_EQ(content("made.lst"), "new\n");
    EXPECT_EQ(entries(), 3u) << "a temporary was left behind";
}

TEST_F(output_files, links_in_the_middle_of_a_path_and_absolute_links_are_followed) {
    fs::create_directory(path("real"));
    fs::create_symlink(path("real"), path("folder"));
    fs::create_symlink(path("real/file.lst"), path("absolute.lst"));
    write_output("through the folder\n", path("folder/./file.lst"));
    EXPECT_EQ(content("real/file.lst"), "through the folder\n");
    write_output("through the absolute link\n", path("absolute.lst"));
    EXPECT_EQ(content("real/file.lst"), "through the absolute link\n");
    EXPECT_TRUE(fs::is_symlink(path("folder")));
    EXPECT_TRUE(fs::is_symlink(path("absolute.lst")));
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(path("real")), {})), 1u);
}

TEST_F(output_files, a_loop_of_links_is_refused) {
    fs::create_symlink("b.lst", path("a.lst"));
    fs::create_symlink("a.lst", path("b.lst"));
    try {
        write_output("new\n", path("a.lst"));
        ADD_FAILURE() << "a loop of links was written";
    } catch (const input_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  path("a.lst") + ": cannot follow the link: Too many levels of symbolic links");
    }
}

ino_t inode_of(const std::string& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0);
    return status.st_ino;
}

// What a rename would lose: the file's other names and its set-id bits.
TEST_F(output_files, a_file_with_hard_links_or_set_id_bits_is_rewritten_in_place) {
    put("linked.lst", "a much longer previous listing\n");
    fs::create_hard_link(path("linked.lst"), path("other_name.lst"));
    put("tool.lst", "previous\n");
    ASSERT_EQ(chmod(path("tool.lst").c_str(), 06754), 0);
    const ino_t linked = inode_of(path("linked.lst"));
    const ino_t tool = inode_of(path("tool.lst"));
    write_outputs({{path("linked.lst"), "new\n"}, {path("tool.lst"), "new tool\n"}});
    EXPECT_EQ(content("linked.lst"), "new\n");
    EXPECT_EQ(content("other_name.lst"), "new\n");
    EXPECT_EQ(content("tool.lst"), "new tool\n");
    EXPECT_EQ(inode_of(path("linked.lst")), linked);
    EXPECT_EQ(inode_of(path("tool.lst")), tool);
    struct stat status {};
    ASSERT_EQ(stat(path("tool.lst").c_str(), &status), 0);
    // The kernel clears set-id bits on a write by anyone but root, as it
    // does for a shell's >; a rename would drop them for root too.
    EXPECT_EQ(status.st_mode & 07777, geteuid() == 0 ? 06754u : 0754u);
    EXPECT_EQ(entries(), 3u) << "a temporary was left behind";
}

TEST_F(output_files, a_file_rewritten_in_place_is_untouched_when_another_output_fails) {
    put("linked.lst", "previous\n");
    fs::create_hard_link(path("linked.lst"), path("other_name.lst"));
    EXPECT_THROW(write_outputs({{path("linked.lst"), "new\n"}, {path("missing/x.sym"), "x\n"}}),
                 input_error);
    EXPECT_EQ(content("other_name.lst"), "previous\n");
}

TEST_F(output_files, a_writable_file_in_a_folder_the_user_cannot_write_is_rewritten_there) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any folder (the golden cases run as nobody)";
    fs::create_directory(path("shut"));
    put("shut/open.lst", "previous\n");
    put("shut/read_only.lst", "previous\n");
    ASSERT_EQ(chmod(path("shut/read_only.lst").c_str(), 0444), 0);
    ASSERT_EQ(chmod(path("shut").c_str(), 0555), 0);
    write_output("new\n", path("shut/open.lst"));
    EXPECT_EQ(content("shut/open.lst"), "new\n");
    EXPECT_THROW(write_output("new\n", path("shut/read_only.lst")), input_error);
    EXPECT_EQ(content("shut/read_only.lst"), "previous\n");
    ASSERT_EQ(chmod(path("shut").c_str(), 0755), 0);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(path("shut")), {})), 2u);
}

TEST_F(output_files, refuses_an_input_by_any_name_and_one_file_named_twice) {
    put("rom.bin", "\x3e\x01\xc9");
    fs::create_hard_link(path("rom.bin"), path("other_name.bin"));
    read_file(path("rom.bin"));
    for (const char* name : {"rom.bin", "other_name.bin"}) {
        EXPECT_THROW(write_output("listing\n", path(name)), usage_error) << name;
    }
    EXPECT_EQ(content("rom.bin"), "\x3e\x01\xc9");
    EXPECT_THROW(write_outputs({{path("a.lst"), "1"}, {path("a.lst"), "2"}}), usage_error);
    EXPECT_FALSE(fs::exists(path("a.lst")));
}

TEST_F(output_files, a_device_is_written_in_place_and_stays) {
    write_output("to nowhere\n", "/dev/null");
    struct stat status {};
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    try {
        write_output("to a full device\n", "/dev/full");
        ADD_FAILURE() << "writing /dev/full succeeded";
    } catch (const input_error& e) {
        EXPECT_EQ(std::string(e.what()), "/dev/full: cannot write: No space left on device");
    }
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

}  // namespace
