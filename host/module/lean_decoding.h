// SPDX-License-Identifier: MIT
// The module set to its shortest texts (nosym,noop,noill) for a pass that
// reads only lengths and references, such as tracing, and set back as the
// user had it afterwards. None of the three options changes a length or a
// reference, and without them the module asks for no names and writes no
// byte column.
#pragma once

#include <string>

#include "module/module_loader.h"

namespace dir80_host {

class lean_decoding {
public:
    // user_options: the option text the module was started with, which
    // the module took then.
    lean_decoding(const module_api& module, std::string user_options);
    ~lean_decoding();
    lean_decoding(const lean_decoding&) = delete;
    lean_decoding& operator=(const lean_decoding&) = delete;

private:
    const module_api& module_;
    std::string user_options_;
};

}  // namespace dir80_host
