// SPDX-License-Identifier: MIT
#include "inputs/zx_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "errors.h"

namespace dir80_host {

namespace {

std::string last_message;

libspectrum_error keep_message(libspectrum_error error, const char* format, va_list arguments) {
    // Warnings accompany files that are read all the same.
    if (error == LIBSPECTRUM_ERROR_WARNING) return error;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    last_message = text;
    return error;
}

// Opens the library and finds every function; an empty text when all went
// well, otherwise what failed.
std::string open_library(spectrum_functions& functions) {
    // Kept open for the rest of the run: its functions are used until exit.
    void* handle = dlopen(DIR80_SPECTRUM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return dlerror();
    const auto find = [&](const char* name, auto& function) {
        void* address = dlsym(handle, name);
        if (!address) return false;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
        return true;
    };
#define DIR80_SPECTRUM_FIND(name) \
    if (!find("libspectrum_" #name, functions.name)) return "no libspectrum_" #name;
    DIR80_SPECTRUM_FUNCTIONS(DIR80_SPECTRUM_FIND)
#undef DIR80_SPECTRUM_FIND
    if (!find("libspectrum_error_function", functions.error_function)) {
        return "no libspectrum_error_function";
    }
#define DIR80_SPECTRUM_FIND_CONSTANT(name) \
    if (!find("LIBSPECTRUM_" #name, functions.name)) return "no LIBSPECTRUM_" #name;
    DIR80_SPECTRUM_CONSTANTS(DIR80_SPECTRUM_FIND_CONSTANT)
#undef DIR80_SPECTRUM_FIND_CONSTANT
    // zlib is among the libraries libspectrum depends on, so the handle
    // finds its functions too.
    if (!find("inflateInit_", functions.inflate_init) || !find("inflate", functions.inflate) ||
        !find("inflateEnd", functions.inflate_end)) {
        return "no zlib functions";
    }
    *functions.error_function = keep_message;
    functions.init();
    return "";
}

}  // namespace

const spectrum_functions& spectrum_library(const std::string& file) {
    static spectrum_functions functions;
    static const std::string failure = open_library(functions);
    if (!failure.empty()) {
        throw input_error(file + ": reading ZX Spectrum snapshots and tapes needs libspectrum (" +
                          DIR80_SPECTRUM_LIBRARY + "), which cannot be loaded: " + failure);
    }
    return functions;
}

std::string take_spectrum_library_message() {
    std::string message;
    message.swap(last_message);
    // "libspectrum_read_z80_header: unknown header length 24": the routine's
    // name means nothing to the user.
    const size_t colon = message.find(": ");
    if (colon != std::string::npos && message.find(' ') > colon) message.erase(0, colon + 2);
    while (!message.empty() && (message.back() == '\n' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

libspectrum_id_t spectrum_file_type(std::string_view content, const std::string& file) {
    const spectrum_functions& spectrum = spectrum_library(file);
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    if (spectrum.identify_file_raw(&type, file.c_str(), spectrum_bytes(content), content.size()) !=
        LIBSPECTRUM_ERROR_NONE) {
        type = LIBSPECTRUM_ID_UNKNOWN;
    }
    take_spectrum_library_message();
    return type;
}

libspectrum_class_t spectrum_file_class(std::string_view content, const std::string& file) {
    libspectrum_class_t file_class = LIBSPECTRUM_CLASS_UNKNOWN;
    const libspectrum_id_t type = spectrum_file_type(content, file);
    if (spectrum_library(file).identify_class(&file_class, type) != LIBSPECTRUM_ERROR_NONE) {
        file_class = LIBSPECTRUM_CLASS_UNKNOWN;
    }
    take_spectrum_library_message();
    return file_class;
}

bool is_compressed(std::string_view content) {
    for (const std::string_view signature :
         {std::string_view("\x1f\x8b", 2), std::string_view("BZh"),
          std::string_view("PK\x03\x04")}) {
        if (content.substr(0, signature.size()) == signature) return true;
    }
    return false;
}

}  // namespace dir80_host

// libspectrum leaks on some of its own error paths (a failed .szx or .tap
// read); in sanitizer builds those leaks are not reported as dir80's. The
// sanitizer's runtime asks for this function by name.
#if defined(__SANITIZE_ADDRESS__)
#define DIR80_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIR80_LEAK_CHECKED 1
#endif
#endif
#ifdef DIR80_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libspectrum.so\n"; }
// Quietly: a run's standard error is what the user sees.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
