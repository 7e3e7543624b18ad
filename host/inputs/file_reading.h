// SPDX-License-Identifier: MIT
// Reading the files a user names: inputs, symbol files, control files and
// maps, all through read_file, which never takes more than a limit: a file
// larger than that, a device that never ends (/dev/zero) or an endless pipe
// is refused at once, naming the file, instead of filling memory. "-" is
// standard input, read the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dir80_host {

struct read_limit {
    size_t bytes;
    std::string_view why;  // ends the message for a larger file
};

// No file this program reads is larger: a symbol file naming every address
// with the longest names is about 14 MiB, the largest tapes less.
constexpr read_limit ANY_FILE_LIMIT = {16u << 20, "no file dir80 reads is that large"};

// The name that "-" stands for.
constexpr const char* STANDARD_INPUT = "-";

// How messages name file: "standard input" for "-", else the name itself.
std::string display_name(const std::string& file);

// The whole content of file, at most limit.bytes of it. A regular file
// larger than that is refused before it is read; anything else (a device,
// a pipe) is refused as soon as one byte more arrives. Standard input can be
// read once per run, and not from a terminal. Throws input_error naming the
// file, or usage_error for standard input read twice or from a terminal.
std::string read_file(const std::string& file, const read_limit& limit = ANY_FILE_LIMIT);

// A file as the file system knows it, whatever name it was reached by.
struct file_identity {
    unsigned long long device;
    unsigned long long inode;
    std::string name;  // as the user gave it
};

// Every file read_file has read in this process, and every other file the
// run depends on (the module), so that no output overwrites one of them.
const std::vector<file_identity>& files_read();
// Adds a file the run uses without read_file, if it exists.
void remember_file_used(const std::string& file);
// Forgets them: for a host that runs the program more than once in one
// process (the fuzz target), before each run.
void forget_files_read();

}  // namespace dir80_host
