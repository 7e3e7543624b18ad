// SPDX-License-Identifier: MIT
// libFuzzer target for the MSX cartridge loader: the input is the file. A
// loaded cartridge's (or SUB-ROM's) entries and labels lie inside it, past
// its header; a BIOS without a header has its entries inside it.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/msx_input.h"

namespace {

void check_cartridge(std::string_view content, const dir80_host::input_request& request,
                     dir80_host::loaded_program& program) {
    dir80_host::load_msx_cartridge(content, request, program);
    const uint32_t first = program.image.lowest();
    const uint32_t header = program.blocks.empty() ? 0 : 16;
    const auto inside = [&](uint16_t address) {
        return address >= first + header && program.image.loaded(address);
    };
    for (const dir80_host::named_entry& entry : program.entries) {
        if (!inside(entry.address)) dir80_fuzz::broken("an entry outside the cartridge");
    }
    for (const dir80_host::named_address& label : program.labels) {
        if (!inside(label.address)) dir80_fuzz::broken("a label outside the cartridge");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_host::input_request request;
    request.file = "fuzz.rom";
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    dir80_fuzz::check_loader(check_cartridge, content, request);
    return 0;
}
