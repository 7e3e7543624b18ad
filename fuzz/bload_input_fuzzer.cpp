// SPDX-License-Identifier: MIT
// libFuzzer target for the BLOAD file loader: the input is the file. A
// loaded file's bytes lie where its header says, and its one entry is the
// header's execution address.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/bload_input.h"

namespace {

void check_bload(std::string_view content, const dir80_host::input_request& request,
                 dir80_host::loaded_program& program) {
    dir80_host::load_bload_file(content, request, program);
    const auto word_at = [&](size_t offset) {
        return static_cast<uint16_t>(static_cast<uint8_t>(content[offset]) |
                                     static_cast<uint8_t>(content[offset + 1]) << 8);
    };
    if (!program.image.empty() && program.image.lowest() != word_at(1)) {
        dir80_fuzz::broken("loaded away from the header's start");
    }
    if (!program.image.empty() && program.image.highest() > word_at(3)) {
        dir80_fuzz::broken("loaded past the header's end");
    }
    if (program.entries.size() != 1 || program.entries[0].address != word_at(5)) {
        dir80_fuzz::broken("an entry other than the execution address");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_host::input_request request;
    request.file = "fuzz.bin";
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    dir80_fuzz::check_loader(check_bload, content, request);
    return 0;
}
