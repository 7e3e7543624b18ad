/*
 * Writes the text in one call and treats a short write, a failed flush or a failed close as an
 * error.
 */
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"

namespace dir80_host {

void write_output(const std::string& text, const std::string& file) {
    if (file.empty()) {
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        // Output is buffered, so a full disk may show only when it is flushed.
        if (!written || std::fflush(stdout) != 0) {
            throw input_error(std::string("cannot write the listing: ") + std::strerror(errno));
        }
        return;
    }
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    if (!stream) throw input_error(file + ": cannot create: " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // fclose can change errno, so the cause of a failed write is kept first.
    const int saved_errno = errno;
    if (std::fclose(stream) != 0 || !written) {
        const int error = written ? errno : saved_errno;
        std::remove(file.c_str());
        throw input_error(file + ": cannot write: " + std::strerror(error));
    }
}

}  // namespace dir80_host
