// SPDX-License-Identifier: MIT
#include "module/module_location.h"

#include <algorithm>
#include <system_error>

#include "errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dir80_host {

namespace {

#ifdef _WIN32
std::filesystem::path program_path(const char*) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::filesystem::path(std::wstring(buffer, length));
}
#else
std::filesystem::path program_path(const char* argv0) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) path = std::filesystem::absolute(argv0, error);
    return path;
}
#endif

}  // namespace

std::vector<std::filesystem::path> module_folders(const std::filesystem::path& program_folder,
                                                  const std::string& installed_libdir,
                                                  const std::string& build_libdir) {
    std::vector<std::filesystem::path> folders;
    for (const std::filesystem::path& folder :
         {program_folder, program_folder / installed_libdir, program_folder / build_libdir}) {
        std::filesystem::path normal = folder.lexically_normal();
        // "a/b/." and "a/b" are one folder.
        if (!normal.has_filename()) normal = normal.parent_path();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end()) {
            folders.push_back(normal);
        }
    }
    return folders;
}

std::string find_module(const std::vector<std::filesystem::path>& folders,
                        const std::string& file_name) {
    std::string looked_in;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path candidate = folder / file_name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
        looked_in += (looked_in.empty() ? "" : ", ") + folder.string();
    }
    throw input_error("cannot find the module " + file_name + " (looked in " + looked_in +
                      "); name it with --module PATH");
}

std::string find_module_for_program(const char* argv0) {
    const std::filesystem::path folder = program_path(argv0).parent_path();
    return find_module(module_folders(folder, DIR80_INSTALLED_LIBDIR, DIR80_BUILD_LIBDIR),
                       DIR80_MODULE_FILE);
}

std::string module_to_load(const std::string& module_option, const char* argv0) {
    return module_option.empty() ? find_module_for_program(argv0) : module_option;
}

}  // namespace dir80_host
