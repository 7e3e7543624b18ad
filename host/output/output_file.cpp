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
#include "output/link_following.h"
#include "output/signal_cleanup.h"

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

// The whole text, made where the output streams: a file rewritten in place
// has its space reserved for all of it first.
std::string whole_text(const output_file& output) {
    if (!output.stream) return output.text;
    std::string text;
    output.stream([&](std::string_view piece) { text += piece; });
    return text;
}

enum class way {
    replace,   // a temporary beside it, renamed over it
    in_place,  // a regular file that a rename would change otherwise, rewritten
    device,    // a device or a pipe, only written to
};

// One output on its way: where it goes, and how.
struct pending {
    const output_file* output = nullptr;
    std::string target;  // the file itself, every link followed
    way how = way::replace;
    std::optional<struct stat> existing;
    std::string temporary;  // for a replaced file, once made
    int fd = -1;            // for a file written in place, opened when planned
};

std::string folder_of(const std::string& target) {
    const fs::path parent = fs::path(target).parent_path();
    return parent.empty() ? "." : parent.string();
}

// A file that a rename would not leave as it was, or could not replace:
// its other names (hard links) would keep the old text, its set-id bits or
// its owner would be lost, or its folder is not the user's to change.
bool rewritten_in_place(const struct stat& file, const std::string& target) {
    return file.st_nlink > 1 || (file.st_mode & (S_ISUID | S_ISGID)) != 0 ||
           file.st_uid != ::geteuid() ||
           ::faccessat(AT_FDCWD, folder_of(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// Opens a regular file to be written in place, without changing it yet,
// so that a file the user may not write is refused before anything is.
void open_in_place(pending& p) {
    p.fd = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (p.fd < 0) cannot(p.output->path, "open", errno);
    struct stat opened {};
    if (::fstat(p.fd, &opened) != 0) cannot(p.output->path, "open", errno);
    if (opened.st_dev != p.existing->st_dev || opened.st_ino != p.existing->st_ino) {
        throw input_error(p.output->path + ": cannot write: the file changed while dir80 ran");
    }
}

pending plan(const output_file& output) {
    pending p;
    p.output = &output;
    p.target = followed_path(output.path);
    struct stat status {};
    if (::stat(p.target.c_str(), &status) == 0) {
        p.existing = status;
    } else if (errno != ENOENT) {
        cannot(output.path, "write", errno);
    }
    if (!p.existing) return p;
    if (S_ISDIR(p.existing->st_mode)) cannot(output.path, "write", EISDIR);
    if (!S_ISREG(p.existing->st_mode)) {
        p.how = way::device;
    } else if (rewritten_in_place(*p.existing, p.target)) {
        p.how = way::in_place;
    }
    return p;
}

// The path without . and .. (its links are followed already), or as it is
// when a part of it cannot be read: the write then fails with the reason.
fs::path canonical_or_as_given(const std::string& path) {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    return error ? fs::path(path) : canonical;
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
            if (same_file || canonical_or_as_given(p.target) == canonical_or_as_given(q.target)) {
                throw usage_error(p.output->path + ": named for two outputs");
            }
        }
    }
}

// The permissions a new file gets: what the user's umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Writes the text to a new temporary file beside the target and starts it
// on its way to the disk (flush_temporary waits for it). The temporary is
// remembered before anything can fail or a
// signal can come, so that it is removed on the way out. A file whose
// group the temporary cannot take is written in place instead.
void write_temporary(pending& p, temporaries_on_signal& on_signal) {
    const std::string name = fs::path(p.target).filename().string();
    int fd = -1;
    {
        const signals_held held;
        std::string pattern = folder_of(p.target) + "/." + name + ".dir80-XXXXXX";
        fd = ::mkstemp(pattern.data());
        if (fd < 0) cannot(p.output->path, "create", errno);
        p.temporary = pattern;
        on_signal.remember(p.temporary);
    }
    const mode_t mode =
        p.existing ? static_cast<mode_t>(p.existing->st_mode & 07777) : new_file_mode();
    bool ok = ::fchmod(fd, mode) == 0;
    struct stat made {};
    if (ok && p.existing && ::fstat(fd, &made) == 0 && made.st_gid != p.existing->st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), p.existing->st_gid) != 0) {
        ::close(fd);
        p.how = way::in_place;
        open_in_place(p);
        return;
    }
    ok = ok && write_text(fd, *p.output);
    if (!ok) {
        const int error = errno;
        ::close(fd);
        cannot(p.output->path, "write", error);
    }
    // Its way to the disk starts now, beside the other outputs', so that
    // the flushes after the last one wait for the disk once, not once each.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    p.fd = fd;
}

// Waits until the temporary is on the disk, and closes it.
void flush_temporary(pending& p) {
    const bool ok = ::fsync(p.fd) == 0;
    const int error = errno;
    const int fd = p.fd;
    p.fd = -1;
    if (::close(fd) != 0 && ok) cannot(p.output->path, "write", errno);
    if (!ok) cannot(p.output->path, "write", error);
}

// Rewrites a regular file from its start, its space reserved first so that
// a full disk shows before a byte of it changes; with the signals held, so
// that the file is never left half written by one.
void rewrite_in_place(const pending& p) {
    const std::string text = whole_text(*p.output);
    const signals_held held;
    if (!text.empty() &&
        ::fallocate(p.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        cannot(p.output->path, "write", errno);
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written =
            ::pwrite(p.fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) continue;
            cannot(p.output->path, "write", errno);
        }
        done += static_cast<size_t>(written);
    }
    if (::ftruncate(p.fd, static_cast<off_t>(text.size())) != 0 || ::fsync(p.fd) != 0) {
        cannot(p.output->path, "write", errno);
    }
}

void write_to_device(const pending& p) {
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

// However write_outputs ends: the temporaries left are removed and the
// files opened are closed.
class leftovers {
public:
    leftovers(std::vector<pending>& plans, temporaries_on_signal& on_signal)
        : plans_(plans), on_signal_(on_signal) {}
    ~leftovers() {
        const signals_held held;
        for (pending& p : plans_) {
            if (!p.temporary.empty()) {
                ::unlink(p.temporary.c_str());
                on_signal_.forget(p.temporary);
            }
            if (p.fd >= 0) ::close(p.fd);
        }
    }
    leftovers(const leftovers&) = delete;
    leftovers& operator=(const leftovers&) = delete;

private:
    std::vector<pending>& plans_;
    temporaries_on_signal& on_signal_;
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

    temporaries_on_signal on_signal;
    const leftovers cleanup(files, on_signal);
    for (pending& p : files) {
        if (p.how == way::in_place) open_in_place(p);
    }
    for (pending& p : files) {
        if (p.how == way::replace) write_temporary(p, on_signal);
    }
    for (pending& p : files) {
        if (p.how == way::replace) flush_temporary(p);
    }
    // Every text is complete and on the disk beside its target: now the
    // targets change.
    for (const pending& p : files) {
        if (p.how == way::device) write_to_device(p);
    }
    for (const pending& p : files) {
        if (p.how == way::in_place) rewrite_in_place(p);
    }
    if (to_standard_output) write_standard_output(*to_standard_output);
    const signals_held held;
    for (pending& p : files) {
        if (p.how != way::replace) continue;
        if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
            cannot(p.output->path, "replace", errno);
        }
        on_signal.forget(p.temporary);
        p.temporary.clear();
    }
}

void write_output(const std::string& text, const std::string& file) {
    write_outputs({{file, text}});
}

}  // namespace dir80_host
