// SPDX-License-Identifier: MIT
// Replays fuzz inputs without the fuzzing engine, as its replay mode does:
// every file of each folder named on the command line, in name order, goes
// to the target's LLVMFuzzerTestOneInput. Each file runs in a child process
// of its own, so that a crash names its file and every input starts from a
// fresh process image, as when the fuzzer found it.
//
//   NAME_replay FOLDER...    (a folder that does not exist holds no inputs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr rlim_t MEMORY_LIMIT = rlim_t{4} << 30;

std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs one input in a child; returns how it ended, empty when it passed.
std::string replay(const std::filesystem::path& file, int argc, char** argv) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return std::string("cannot fork: ") + std::strerror(errno);
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__
        // An input that makes a reader allocate without end fails here
        // instead of taking the machine's memory (as a looping tape once
        // did). The address sanitizer reserves far more address space, and
        // watches memory itself.
        const struct rlimit memory = {MEMORY_LIMIT, MEMORY_LIMIT};
        setrlimit(RLIMIT_AS, &memory);
#endif
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> content((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
        // A copy of exactly the input's size, as the engine hands it over,
        // so that the sanitizers see a read past its end.
        std::vector<uint8_t> data(content.begin(), content.end());
        LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
        // exit, not _exit: a target's atexit handlers clean up after it.
        std::exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0)
        return std::string("lost the child: ") + std::strerror(errno);
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "exit status " + std::to_string(WEXITSTATUS(status));
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    size_t replayed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::filesystem::path> files = inputs_in(argv[i]);
        for (const std::filesystem::path& file : files) {
            const std::string outcome = replay(file, argc, argv);
            ++replayed;
            if (!outcome.empty()) {
                ++failed;
                std::printf("FAILED %s: %s\n", file.c_str(), outcome.c_str());
            }
        }
        std::printf("%s: %zu inputs\n", argv[i], files.size());
    }
    if (replayed == 0) {
        std::printf("no inputs to replay\n");
        return 1;
    }
    std::printf("%zu inputs replayed, %zu failed\n", replayed, failed);
    return failed == 0 ? 0 : 1;
}
