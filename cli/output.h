// Writing the finished listing, all at once, so that a failed run leaves no
// partial listing behind.
#pragma once

#include <string>

namespace dir80_host {

// Writes text to standard output when file is empty, else to file. Throws
// input_error naming the file when it cannot be written; a file written in
// part is removed.
void write_output(const std::string& text, const std::string& file);

}  // namespace dir80_host
