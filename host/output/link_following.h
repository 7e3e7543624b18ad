// SPDX-License-Identifier: MIT
// The file an output path names, every symbolic link in it followed as the
// kernel follows them for a shell's >, with the kernel's protection
// (fs.protected_symlinks): a link in a folder that is sticky and
// world-writable, such as /tmp, is followed only when it belongs to the
// user or to the folder's owner, so that a link another user planted there
// cannot turn the output onto a file of the user's.
#pragma once

#include <string>

namespace dir80_host {

// path with no symbolic link left in it; its last part may name nothing
// yet (a new file, or a link's missing target, which the output creates).
// Throws input_error naming path for a link that is refused, a loop of
// links or a part that cannot be read.
std::string followed_path(const std::string& path);

}  // namespace dir80_host
