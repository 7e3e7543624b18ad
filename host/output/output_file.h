// SPDX-License-Identifier: MIT
// Writing what a run made: the listing or source, and any other file a flag
// asks for (a control file, a symbol file, ...). Every writer of a file
// goes through write_outputs, which behaves as a shell's > would, without
// its risks:
//
// - a symbolic link is followed to its target, which is created if it is
//   missing, under the kernel's protection: another user's link in a sticky
//   world-writable folder (/tmp) is refused (see link_following.h);
// - a regular file, or a path that does not exist yet, is written to a
//   temporary file in the same folder, flushed to the disk, and renamed over
//   the target only once every output is complete; on any failure the
//   targets are untouched and the temporaries are removed;
// - but a regular file that a rename would change beyond its text (one with
//   more than one hard link, with a set-user-id or set-group-id bit, owned
//   by another user, whose group the user cannot give a new file) or could
//   not replace (in a folder the user cannot write) is opened first, so that
//   one the user may not write is refused before anything is written, and
//   rewritten in place only once every other text is complete, its space
//   reserved first;
// - a target that exists and is no regular file (a device such as
//   /dev/null, a pipe) is written in place: never truncated by name,
//   renamed or removed;
// - "-" (or an empty path) is standard output;
// - an output that is one of the files this run read (by device and inode,
//   whatever its name), or that two outputs share, is refused before
//   anything is written. The program removes no path it did not create;
// - SIGINT, SIGTERM, SIGHUP or SIGPIPE while the outputs are written
//   removes the temporaries and ends the program with the signal's status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/text_sink.h"

namespace dir80_host {

struct output_file {
    std::string path;  // "-" or empty: standard output
    std::string text;
    // Where set, the text instead: made while it is written, each piece
    // handed to the sink, so that a long text is never held whole.
    std::function<void(const text_sink&)> stream = {};
};

// Writes every output, in order. Throws input_error naming the file that
// cannot be written, or usage_error for an output that is an input or is
// named twice; nothing is written then.
void write_outputs(const std::vector<output_file>& outputs);

// One output: write_outputs({{file, text}}).
void write_output(const std::string& text, const std::string& file);

}  // namespace dir80_host
