// SPDX-License-Identifier: MIT
// libFuzzer target for the CP/M program loader: the input is the file.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/cpm_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_host::input_request request;
    request.file = "fuzz.com";
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    dir80_fuzz::check_loader(dir80_host::load_cpm_program, content, request);
    return 0;
}
