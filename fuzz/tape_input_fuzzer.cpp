// SPDX-License-Identifier: MIT
// libFuzzer target for the tape loader and its block list. The first byte
// chooses the file name's extension, the block asked for (by its header,
// or at an address) or a tape kept whole for the machine; the rest is the
// file.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/tape_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const NAMES[] = {"fuzz.tap", "fuzz.tzx", "fuzz.pzx", "fuzz.csw"};
    dir80_host::input_request request;
    request.file = NAMES[data[0] & 3];
    const uint32_t block = (data[0] >> 2) & 0xf;
    if (data[0] & 0x80) {
        dir80_host::tape_block_choice choice;
        choice.block = block;
        if (data[0] & 0x40) choice.address = 0xc000 + block * 0x100;
        request.tape_blocks.push_back(choice);
    } else {
        request.run_tapes = (data[0] & 0x40) != 0;
    }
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
