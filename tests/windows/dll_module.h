// SPDX-License-Identifier: MIT
// dir80.dll as a 32-bit Windows host sees it: loaded with LoadLibrary and
// its six entry points resolved by their decorated names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "dir80.h"

namespace windows_host {

// The conventions are spelled out here rather than taken from the module's
// header: the entry points remove their own arguments, the callbacks leave
// that to their caller. A host that gets this wrong corrupts its own stack.
using read_mem_fn = int(__cdecl*)(uint32_t address, uint8_t* value);
using get_symbol_fn = int(__cdecl*)(uint32_t address, char* name, int32_t* offset);
using init_fn = int(__stdcall*)(read_mem_fn, get_symbol_fn, int32_t* reserved);
using disassemble_fn = int(__stdcall*)(uint32_t address, int32_t* length, char* text);
using ref_fn = int(__stdcall*)(uint32_t address, int32_t* result);
using options_fn = int(__stdcall*)(const char* text, const char** message);
using term_fn = void(__stdcall*)();

struct entry_points {
    init_fn init = nullptr;
    disassemble_fn disassemble = nullptr;
    ref_fn ref_code = nullptr;
    ref_fn ref_data = nullptr;
    options_fn options = nullptr;
    term_fn term = nullptr;
};

// Each entry point with its export name and the bytes of arguments that
// the name's "@n" promises it removes.
struct export_name {
    const char* name;
    unsigned argument_bytes;
};
extern const export_name EXPORT_NAMES[6];

class dll_module {
public:
    dll_module() = default;
    dll_module(const dll_module&) = delete;
    dll_module& operator=(const dll_module&) = delete;
    ~dll_module();

    // Loads the DLL at path and resolves all six names; false, with error()
    // saying why, when the DLL does not load or a name is missing.
    bool load(const std::string& path);
    void unload();

    HMODULE handle() const { return handle_; }
    const entry_points& api() const { return api_; }
    const std::string& error() const { return error_; }

private:
    HMODULE handle_ = nullptr;
    entry_points api_;
    std::string error_;
};

// The path of dir80.dll in this program's own directory.
std::string module_beside_program();

// The DLL that the whole suite runs against, loaded once by main().
dll_module& suite_module();

}  // namespace windows_host
