// SPDX-License-Identifier: MIT
// libFuzzer target for the tape loader and its block list. The first byte
// chooses the file name's extension and the blocks asked for; the rest is
// the file.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/tape_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const NAMES[] = {"fuzz.tap", "fuzz.tzx", "fuzz.pzx", "fuzz.csw"};
    dir80_host::input_request request;
    request.file = NAMES[data[0] & 3];
    if (data[0] & 0x80) request.tape_blocks = {static_cast<uint32_t>((data[0] >> 2) & 0x1f)};
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    dir80_fuzz::check_loader(dir80_host::load_tape, content, request);
    try {
        const std::string list = dir80_host::list_tape_blocks(content, request.file);
        if (list.empty() || list.back() != '\n') dir80_fuzz::broken("a block list without lines");
    } catch (const dir80_host::input_error& e) {
        dir80_fuzz::check_message(e.what(), request.file + ": ");
    }
    return 0;
}
