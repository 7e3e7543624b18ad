// SPDX-License-Identifier: MIT
// libFuzzer target for the MSX cartridge loader: the input is the file. A
// loaded cartridge's (or SUB-ROM's) entries and labels lie inside it, past
// its header; a BIOS without a header has its entries inside it; a
// MegaROM's pages are its bytes, each listed in a slot of its mapper, and
// an entry of a switched page lies in that page's slot.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/msx_input.h"

namespace {

void check_cartridge(std::string_view content, const dir80_host::input_request& request,
                     dir80_host::loaded_program& program) {
    dir80_host::load_msx_cartridge(content, request, program);
    // A MegaROM's entries in a switched page lie in that page's slot.
    const auto inside = [&](uint16_t address, dir80_host::bank_id bank) {
        if (bank != dir80_host::NO_BANK) {
            if (!program.banked) return false;
            const dir80_host::bank_switching& switching = program.banked->switching;
            return address >= switching.first_of(bank) + (bank == 0 ? 16u : 0u) &&
                   address <= switching.last_of(bank);
        }
        const uint32_t first = program.banked ? 0x4000 : program.image.lowest();
        const uint32_t header = program.blocks.empty() ? 0 : 16;
        return address >= first + header && program.image.loaded(address);
    };
    for (const dir80_host::named_entry& entry : program.entries) {
        if (!inside(entry.address, entry.bank)) dir80_fuzz::broken("an entry outside the cartridge");
    }
    for (const dir80_host::named_address& label : program.labels) {
        if (!inside(label.address, label.bank)) dir80_fuzz::broken("a label outside the cartridge");
    }
    if (program.banked) {
        const dir80_host::banked_image& banked = *program.banked;
        if (banked.bytes.size() != content.size() || banked.switching.bank_count * banked.bank_size != content.size()) {
            dir80_fuzz::broken("a MegaROM's banks are not its bytes");
        }
        for (const uint8_t slot : banked.switching.listed_at) {
            if (slot >= banked.switching.slots.size()) dir80_fuzz::broken("a page listed in no slot");
        }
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
