// SPDX-License-Identifier: MIT
// libspectrum, which reads the ZX Spectrum's snapshot and tape formats: one
// start for the whole run, its messages kept for our own errors instead of
// printed, and what it makes of a file.
#pragma once

#include <libspectrum.h>

#include <string>
#include <string_view>

namespace dir80_host {

// Starts the library on first use; later calls do nothing.
void start_spectrum_library();

// The library's last message since the previous call, without the name of
// the routine that reported it; empty when it reported nothing.
std::string take_spectrum_library_message();

// The type libspectrum gives content, the bytes of the file named file (the
// name helps it decide), without unpacking compressed files.
// LIBSPECTRUM_ID_UNKNOWN when it cannot tell.
libspectrum_id_t spectrum_file_type(std::string_view content, const std::string& file);

// The class of that type, such as LIBSPECTRUM_CLASS_SNAPSHOT.
libspectrum_class_t spectrum_file_class(std::string_view content, const std::string& file);

// True for gzip, bzip2 and zip data. libspectrum would unpack them, with no
// bound on what they unpack to; dir80 asks for the file unpacked instead.
bool is_compressed(std::string_view content);

inline const libspectrum_byte* spectrum_bytes(std::string_view content) {
    return reinterpret_cast<const libspectrum_byte*>(content.data());
}

}  // namespace dir80_host
