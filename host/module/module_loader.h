// SPDX-License-Identifier: MIT
// The disassembler module, loaded at run time from a path as any host loads
// it, with its six entry points resolved by name.
#pragma once

#include <string>

#include "dir80.h"

namespace dir80_host {

struct module_api {
    decltype(&vodis_init) init = nullptr;
    decltype(&vodis_disassemble) disassemble = nullptr;
    decltype(&vodis_ref_code) ref_code = nullptr;
    decltype(&vodis_ref_data) ref_data = nullptr;
    decltype(&vodis_options) options = nullptr;
    decltype(&vodis_term) term = nullptr;
};

class loaded_module {
public:
    // Loads the module at path. Throws input_error when it cannot be loaded
    // or lacks an entry point.
    explicit loaded_module(const std::string& path);
    ~loaded_module();
    loaded_module(const loaded_module&) = delete;
    loaded_module& operator=(const loaded_module&) = delete;

    const module_api& api() const { return api_; }
    // The file loaded, as given to the system's loader.
    const std::string& path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    module_api api_;
};

}  // namespace dir80_host
