// SPDX-License-Identifier: MIT
#include "windows/dll_module.h"

#include <type_traits>

namespace windows_host {

// The module's header must declare what a Windows host calls.
static_assert(std::is_same<decltype(&vodis_init), init_fn>::value, "vodis_init");
static_assert(std::is_same<decltype(&vodis_disassemble), disassemble_fn>::value,
              "vodis_disassemble");
static_assert(std::is_same<decltype(&vodis_ref_code), ref_fn>::value, "vodis_ref_code");
static_assert(std::is_same<decltype(&vodis_ref_data), ref_fn>::value, "vodis_ref_data");
static_assert(std::is_same<decltype(&vodis_options), options_fn>::value, "vodis_options");
static_assert(std::is_same<decltype(&vodis_term), term_fn>::value, "vodis_term");
static_assert(std::is_same<dir80_read_mem, read_mem_fn>::value, "dir80_read_mem");
static_assert(std::is_same<dir80_get_symbol, get_symbol_fn>::value, "dir80_get_symbol");

const export_name EXPORT_NAMES[6] = {
    {"_vodis_init@12", 12},   {"_vodis_disassemble@12", 12}, {"_vodis_ref_code@8", 8},
    {"_vodis_ref_data@8", 8}, {"_vodis_options@8", 8},       {"_vodis_term@0", 0},
};

namespace {

template <typename F>
bool resolve(HMODULE handle, const char* name, F& out, std::string& error) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
    if (out) return true;
    error += std::string(error.empty() ? "" : ", ") + name;
    return false;
}

}  // namespace

dll_module::~dll_module() { unload(); }

void dll_module::unload() {
    if (handle_) FreeLibrary(handle_);
    handle_ = nullptr;
    api_ = entry_points();
}

bool dll_module::load(const std::string& path) {
    handle_ = LoadLibraryA(path.c_str());
    if (!handle_) {
        error_ = path + " does not load (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::string missing;
    resolve(handle_, EXPORT_NAMES[0].name, api_.init, missing);
    resolve(handle_, EXPORT_NAMES[1].name, api_.disassemble, missing);
    resolve(handle_, EXPORT_NAMES[2].name, api_.ref_code, missing);
    resolve(handle_, EXPORT_NAMES[3].name, api_.ref_data, missing);
    resolve(handle_, EXPORT_NAMES[4].name, api_.options, missing);
    resolve(handle_, EXPORT_NAMES[5].name, api_.term, missing);
    if (missing.empty()) return true;
    error_ = path + " does not export " + missing;
    return false;
}

std::string module_beside_program() {
    char path[MAX_PATH];
    const DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, size);
    return program.substr(0, program.find_last_of("\\/") + 1) + "dir80.dll";
}

dll_module& suite_module() {
    static dll_module module;
    return module;
}

}  // namespace windows_host
