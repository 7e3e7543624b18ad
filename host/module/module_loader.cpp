// SPDX-License-Identifier: MIT
#include "module/module_loader.h"

#include <filesystem>
#include <system_error>

#include "errors.h"
#include "inputs/file_reading.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace dir80_host {

namespace {

// Export names: 32-bit Windows decorates the stdcall entry points with the
// size of their arguments.
struct entry_point_names {
    const char* init;
    const char* disassemble;
    const char* ref_code;
    const char* ref_data;
    const char* options;
    const char* term;
};

#if defined(_WIN32) && !defined(_WIN64)
constexpr entry_point_names NAMES = {"_vodis_init@12",    "_vodis_disassemble@12",
                                     "_vodis_ref_code@8", "_vodis_ref_data@8",
                                     "_vodis_options@8",  "_vodis_term@0"};
#else
constexpr entry_point_names NAMES = {"vodis_init",     "vodis_disassemble", "vodis_ref_code",
                                     "vodis_ref_data", "vodis_options",     "vodis_term"};
#endif

#ifdef _WIN32
void* open_library(const std::string& path, std::string& error) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle)
        error = "cannot load module " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(handle);
}
void* find_name(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* open_library(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = std::string("cannot load module: ") + dlerror();
    return handle;
}
void* find_name(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

// A name without a folder would make the loader search the system's library
// path, and so maybe load another library of that name; anchor it here.
std::string anchored(const std::string& path) {
    return std::filesystem::path(path).has_parent_path() ? path : "./" + path;
}

}  // namespace

loaded_module::loaded_module(const std::string& path) : path_(anchored(path)) {
    const std::string& file = path_;
    std::string error;
    handle_ = open_library(file, error);
    if (!handle_) throw input_error(error);

    const auto resolve = [&](auto& entry, const char* name) {
        entry =
            reinterpret_cast<std::remove_reference_t<decltype(entry)>>(find_name(handle_, name));
        if (!entry) {
            close_library(handle_);
            throw input_error("module " + file + " has no entry point " + name);
        }
    };
    resolve(api_.init, NAMES.init);
    resolve(api_.disassemble, NAMES.disassemble);
    resolve(api_.ref_code, NAMES.ref_code);
    resolve(api_.ref_data, NAMES.ref_data);
    resolve(api_.options, NAMES.options);
    resolve(api_.term, NAMES.term);
    // An output must not overwrite the module the run is using.
    remember_file_used(file);
}

loaded_module::~loaded_module() { close_library(handle_); }

}  // namespace dir80_host
