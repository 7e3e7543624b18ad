// SPDX-License-Identifier: MIT
#include "output/link_following.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "errors.h"

namespace dir80_host {

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

[[noreturn]] void cannot_follow(const std::string& path, const std::string& why) {
    throw input_error(path + ": cannot follow the link: " + why);
}

std::deque<std::string> parts_of(const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder before the last part of a path that holds no link.
std::string parent_of(const std::string& path) {
    if (path.empty() || path == ".." ||
        (path.size() > 2 && path.substr(path.size() - 3) == "/..")) {
        return joined(path, "..");
    }
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule: a link in a sticky world-writable folder is followed
// only when the follower or the folder's owner owns it.
bool may_follow(const struct stat& link, const std::string& folder) {
    struct stat status {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == status.st_uid;
}

}  // namespace

std::string followed_path(const std::string& path) {
    std::string resolved = !path.empty() && path.front() == '/' ? "/" : "";
    std::deque<std::string> parts = parts_of(path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            resolved = resolved == "/" ? resolved : parent_of(resolved);
            continue;
        }
        const std::string candidate = joined(resolved, part);
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) != 0) {
            if (errno != ENOENT) cannot_follow(path, std::strerror(errno));
            // Nothing there yet: the output creates it, or cannot.
            resolved = candidate;
            for (const std::string& rest : parts) resolved = joined(resolved, rest);
            return resolved;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++links > MAX_LINKS) cannot_follow(path, std::strerror(ELOOP));
        if (!may_follow(status, resolved)) {
            throw input_error(path + ": will not follow " +
                              (candidate == path ? std::string("the link") : candidate) +
                              ", another user's link in a sticky, world-writable folder, as "
                              "the kernel would not (protected_symlinks)");
        }
        // A link to a device, a pipe or a socket (as /dev/stdout is, through
        // /proc) is left for the kernel to follow when it is opened: its
        // text may name no file ("pipe:[1234]").
        struct stat followed {};
        if (::stat(candidate.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
            !S_ISDIR(followed.st_mode)) {
            resolved = candidate;
            for (const std::string& rest : parts) resolved = joined(resolved, rest);
            return resolved;
        }
        // st_size is the text's length, or 0 where the file system does not say.
        const auto room = static_cast<size_t>(status.st_size > 0 ? status.st_size : 4095) + 1;
        std::vector<char> target(room);
        const ssize_t length = ::readlink(candidate.c_str(), target.data(), target.size());
        if (length < 0) cannot_follow(path, std::strerror(errno));
        if (static_cast<size_t>(length) >= target.size()) cannot_follow(path, "the link changed");
        const std::string destination(target.data(), static_cast<size_t>(length));
        std::deque<std::string> more = parts_of(destination);
        parts.insert(parts.begin(), more.begin(), more.end());
        if (!destination.empty() && destination.front() == '/') resolved = "/";
    }
    return resolved.empty() ? "." : resolved;
}

}  // namespace dir80_host
