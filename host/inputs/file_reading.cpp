// SPDX-License-Identifier: MIT
#include "inputs/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace dir80_host {

namespace {

bool standard_input_taken = false;

std::vector<file_identity>& read_so_far() {
    static std::vector<file_identity> files;
    return files;
}

class descriptor {
public:
    explicit descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~descriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

std::string too_large(const std::string& name, const read_limit& limit) {
    return name + ": holds more than " + std::to_string(limit.bytes) + " bytes; " +
           std::string(limit.why);
}

}  // namespace

std::string display_name(const std::string& file) {
    return file == STANDARD_INPUT ? "standard input" : file;
}

std::string read_file(const std::string& file, const read_limit& limit) {
    const std::string name = display_name(file);
    const auto fail = [&](const char* what, int error) {
        return input_error(name + ": " + what + ": " + std::strerror(error));
    };
    const bool from_standard_input = file == STANDARD_INPUT;
    if (from_standard_input) {
        if (standard_input_taken) throw usage_error("standard input can be read only once");
        if (::isatty(STDIN_FILENO)) {
            throw usage_error(
                "standard input is a terminal; give the input through a pipe or "
                "with < FILE");
        }
        standard_input_taken = true;
    }
    const descriptor in(
        from_standard_input ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY),
        !from_standard_input);
    if (in.get() < 0) throw fail("cannot open", errno);

    struct stat status {};
    if (::fstat(in.get(), &status) != 0) throw fail("cannot read", errno);
    if (S_ISDIR(status.st_mode)) throw fail("cannot read", EISDIR);
    if (!from_standard_input) {
        read_so_far().push_back({static_cast<unsigned long long>(status.st_dev),
                                 static_cast<unsigned long long>(status.st_ino), name});
    }
    // A regular file says how large it is, so a 1 GB file is refused unread.
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > limit.bytes) {
        throw input_error(too_large(name, limit));
    }

    std::string content;
    // A regular file is read straight into a string of its size: grown block
    // by block, a large symbol file would be copied and touched anew at every
    // doubling.
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        content.resize(static_cast<size_t>(status.st_size));
        size_t got = 0;
        while (got < content.size()) {
            const ssize_t count = ::read(in.get(), content.data() + got, content.size() - got);
            if (count == 0) break;
            if (count < 0) {
                if (errno == EINTR) continue;
                throw fail("cannot read", errno);
            }
            got += static_cast<size_t>(count);
        }
        content.resize(got);
        if (got < static_cast<size_t>(status.st_size)) return content;
    }
    // What is left: a pipe, a device, or a file that grew while it was read.
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(in.get(), block, sizeof block);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            throw fail("cannot read", errno);
        }
        content.append(block, static_cast<size_t>(count));
        if (content.size() > limit.bytes) throw input_error(too_large(name, limit));
    }
    return content;
}

const std::vector<file_identity>& files_read() { return read_so_far(); }

void remember_file_used(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return;
    read_so_far().push_back({static_cast<unsigned long long>(status.st_dev),
                             static_cast<unsigned long long>(status.st_ino), file});
}

void forget_files_read() {
    read_so_far().clear();
    standard_input_taken = false;
}

}  // namespace dir80_host
