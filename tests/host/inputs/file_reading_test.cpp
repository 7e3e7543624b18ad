// SPDX-License-Identifier: MIT
// Reading within a limit: a file one byte too large, a large file that is
// never read, and devices and pipes that never end, all refused by name.
#include "inputs/file_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "errors.h"

namespace {

namespace fs = std::filesystem;
using namespace dir80_host;

constexpr read_limit SMALL = {16, "at most 16 here"};

std::string refusal(const std::string& file, const read_limit& limit) {
    try {
        read_file(file, limit);
    } catch (const input_error& e) {
        return e.what();
    }
    return "read";
}

class bounded_reads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dir80-reads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        forget_files_read();
        fs::remove_all(folder);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
};

TEST_F(bounded_reads, take_a_file_of_the_limit_and_refuse_one_byte_more) {
    std::ofstream(path("16.bin"), std::ios::binary) << std::string(16, 'x');
    std::ofstream(path("17.bin"), std::ios::binary) << std::string(17, 'x');
    EXPECT_EQ(read_file(path("16.bin"), SMALL), std::string(16, 'x'));
    EXPECT_EQ(refusal(path("17.bin"), SMALL),
              path("17.bin") + ": holds more than 16 bytes; at most 16 here");
}

TEST_F(bounded_reads, refuse_a_large_sparse_file_unread_and_endless_devices) {
    const std::string huge = path("huge.bin");
    { std::ofstream create(huge); }
    fs::resize_file(huge, 1ull << 30);
    EXPECT_EQ(refusal(huge, ANY_FILE_LIMIT),
              huge + ": holds more than 16777216 bytes; no file dir80 reads is that large");
    EXPECT_EQ(refusal("/dev/zero", SMALL), "/dev/zero: holds more than 16 bytes; at most 16 here");
}

TEST_F(bounded_reads, refuse_a_pipe_that_goes_on_as_soon_as_it_passes_the_limit) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        const std::string block(4096, 'y');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        _exit(0);
    }
    EXPECT_EQ(refusal(fifo, SMALL), fifo + ": holds more than 16 bytes; at most 16 here");
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
}

TEST_F(bounded_reads, remember_every_file_read_by_its_identity) {
    std::ofstream(path("a.sym"), std::ios::binary) << "a = 1\n";
    forget_files_read();
    read_file(path("a.sym"));
    struct stat status {};
    ASSERT_EQ(stat(path("a.sym").c_str(), &status), 0);
    ASSERT_EQ(files_read().size(), 1u);
    EXPECT_EQ(files_read()[0].inode, static_cast<unsigned long long>(status.st_ino));
    EXPECT_EQ(files_read()[0].name, path("a.sym"));
    remember_file_used(path("a.sym"));
    remember_file_used(path("missing.so"));
    ASSERT_EQ(files_read().size(), 2u) << "only files that exist are remembered";
    forget_files_read();
    EXPECT_TRUE(files_read().empty());
}

}  // namespace
