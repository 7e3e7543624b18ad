// SPDX-License-Identifier: MIT
#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "errors.h"
#include "inputs/file_reading.h"

namespace dir80_host {

namespace {

namespace fs = std::filesystem;

bool is_standard_output(const std::string& path) { return path.empty() || path == "-"; }

[[noreturn]] void cannot(const std::string& path, const char* what, int error) {
    throw input_error(path + ": cannot " + what + ": " + std::strerror(error));
}

// Writes all of text to fd; false with errno set when it cannot.
bool write_all(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Writes the output's text to fd, piece by piece where it streams; false
// with errno set when it cannot.
bool write_text(int fd, const output_file& output) {
    if (!output.stream) return write_all(fd, output.text);
    int error = 0;
    output.stream([&](std::string_view piece) {
        if (error == 0 && !write_all(fd, piece)) error = errno;
    });
    errno = error;
    return error == 0;
}

// One output on its way: where it goes, and how.
struct pending {
    const output_file* output = nullptr;
    std::string target;     // the file itself, a link followed
    bool in_place = false;  // a device or pipe, written where it stands
    std::optional<struct stat> existing;
    std::string temporary;  // for a regular file, once made
};

std::optional<struct stat> status_of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return status;
    if (errno != ENOENT) cannot(path, "write", errno);
    return std::nullopt;
}

pending plan(const output_file& output) {
    pending p;
    p.output = &output;
    p.target = output.path;
    struct stat link {};
    if (::lstat(output.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Replacing a link would cut it; its target is what gets written.
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(output.path, error);
        if (error) cannot(output.path, "follow the link", error.value());
        p.target = resolved.string();
    }
    p.existing = status_of(p.target);
    if (p.existing) {
        if (S_ISDIR(p.existing->st_mode)) cannot(output.path, "write", EISDIR);
        p.in_place = !S_ISREG(p.existing->st_mode);
    }
    return p;
}

void refuse_clashes(const std::vector<pending>& plans) {
    for (size_t i = 0; i < plans.size(); ++i) {
        const pending& p = plans[i];
        if (p.existing) {
            for (const file_identity& read : files_read()) {
                if (read.device == static_cast<unsigned long long>(p.existing->st_dev) &&
                    read.inode == static_cast<unsigned long long>(p.existing->st_ino)) {
                    const bool same_name = read.name == p.output->path;
                    throw usage_error(p.output->path + ": the output would overwrite " +
                                      (same_name ? "a file" : read.name + ", the same file,") +
                                      " that this run reads");
                }
            }
        }
        for (size_t j = 0; j < i; ++j) {
            const pending& q = plans[j];
            const bool same_file = p.existing && q.existing &&
                                   p.existing->st_dev == q.existing->st_dev &&
                                   p.existing->st_ino == q.existing->st_ino;
            if (same_file || fs::weakly_canonical(p.target) == fs::weakly_canonical(q.target)) {
                throw usage_error(p.output->path + ": named for two outputs");
            }
        }
    }
}

std::string folder_of(const std::string& target) {
    const fs::path parent = fs::path(target).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The permissions a new file gets: what the user's umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes the text to a new temporary file beside the target and flushes it
// to the disk. The temporary is recorded before anything can fail, so that
// it is removed on the way out.
void write_temporary(pending& p) {
    const std::string name = fs::path(p.target).filename().string();
    std::string pattern = folder_of(p.target) + "/." + name + ".dir80-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) cannot(p.output->path, "create", errno);
    p.temporary = pattern;
    const mode_t mode =
        p.existing ? static_cast<mode_t>(p.existing->st_mode & 07777) : new_file_mode();
    bool ok = ::fchmod(fd, mode) == 0;
    if (ok && p.existing && ::geteuid() == 0) {
        // Root keeps the file's owner; for others the owner is theirs anyway.
        ok = ::fchown(fd, p.existing->st_uid, p.existing->st_gid) == 0;
    }
    ok = ok && write_text(fd, *p.output) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && ok) cannot(p.output->path, "write", errno);
    if (!ok) cannot(p.output->path, "write", error);
}

void write_in_place(const pending& p) {
    // No O_TRUNC and no O_CREAT: a device or pipe is only written to.
    const int fd = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) cannot(p.output->path, "open", errno);
    const bool ok = write_text(fd, *p.output);
    const int error = errno;
    if (::close(fd) != 0 && ok) cannot(p.output->path, "write", errno);
    if (!ok) cannot(p.output->path, "write", error);
}

void write_standard_output(const output_file& output) {
    std::fflush(stdout);
    if (!write_text(STDOUT_FILENO, output)) cannot("standard output", "write", errno);
}

class temporaries {
public:
    explicit temporaries(std::vector<pending>& plans) : plans_(plans) {}
    ~temporaries() {
        for (const pending& p : plans_) {
            if (!p.temporary.empty()) ::unlink(p.temporary.c_str());
        }
    }
    temporaries(const temporaries&) = delete;
    temporaries& operator=(const temporaries&) = delete;

private:
    std::vector<pending>& plans_;
};

}  // namespace

void write_outputs(const std::vector<output_file>& outputs) {
    std::vector<pending> files;
    const output_file* to_standard_output = nullptr;
    for (const output_file& output : outputs) {
        if (!is_standard_output(output.path)) {
            files.push_back(plan(output));
        } else if (to_standard_output) {
            throw usage_error("two outputs name standard output");
        } else {
            to_standard_output = &output;
        }
    }
    refuse_clashes(files);

    const temporaries cleanup(files);
    for (pending& p : files) {
        if (!p.in_place) write_temporary(p);
    }
    for (const pending& p : files) {
        if (p.in_place) write_in_place(p);
    }
    if (to_standard_output) write_standard_output(*to_standard_output);
    for (pending& p : files) {
        if (p.in_place) continue;
        if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
            cannot(p.output->path, "replace", errno);
        }
        p.temporary.clear();
    }
}

void write_output(const std::string& text, const std::string& file) {
    write_outputs({{file, text}});
}

}  // namespace dir80_host
