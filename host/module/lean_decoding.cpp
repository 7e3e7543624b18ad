// SPDX-License-Identifier: MIT
#include "module/lean_decoding.h"

#include <utility>

namespace dir80_host {

lean_decoding::lean_decoding(const module_api& module, std::string user_options)
    : module_(module), user_options_(std::move(user_options)) {
    const char* message = nullptr;
    module_.options("nosym,noop,noill", &message);
}

lean_decoding::~lean_decoding() {
    // The defaults of the three, then the user's words over them.
    const char* message = nullptr;
    module_.options("sym,op,ill", &message);
    module_.options(user_options_.c_str(), &message);
}

}  // namespace dir80_host
