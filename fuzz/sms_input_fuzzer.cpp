// SPDX-License-Identifier: MIT
// libFuzzer target for the Sega Master System loader: the input is the ROM.
// A ROM it takes is its bytes: up to 48 KiB from 0x0000 in the image,
// larger ones as 16 KiB banks each listed in a slot of the Sega mapper,
// the fixed ones in the image too; its entries lie in loaded bytes or in
// their bank's slot; its header's blocks lie in the image or in a bank.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/sms_input.h"

namespace {

void check_rom(std::string_view content, const dir80_host::input_request& request,
               dir80_host::loaded_program& program) {
    dir80_host::load_sms_cartridge(content, request, program);
    const auto placed = [&](uint32_t address, dir80_host::bank_id bank) {
        if (bank == dir80_host::NO_BANK) return program.image.loaded(address);
        if (!program.banked) return false;
        const dir80_host::bank_switching& switching = program.banked->switching;
        return address >= switching.first_of(bank) && address <= switching.last_of(bank);
    };
    for (const dir80_host::named_entry& entry : program.entries) {
        if (!placed(entry.address, entry.bank)) dir80_fuzz::broken("an entry outside the ROM");
    }
    for (const dir80_host::known_block& block : program.blocks) {
        if (!placed(block.first, block.bank) || !placed(block.first + block.length - 1, block.bank)) {
            dir80_fuzz::broken("a header block outside the ROM");
        }
    }
    if (!program.banked) {
        if (program.image.highest() + 1 != content.size()) dir80_fuzz::broken("a ROM not loaded whole");
        return;
    }
    const dir80_host::banked_image& banked = *program.banked;
    if (banked.bytes.size() != content.size()) dir80_fuzz::broken("the banks are not the ROM's bytes");
    for (const uint8_t slot : banked.switching.listed_at) {
        if (slot >= banked.switching.slots.size()) dir80_fuzz::broken("a bank listed in no slot");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_host::input_request request;
    request.file = "fuzz.sms";
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    dir80_fuzz::check_loader(check_rom, content, request);
    return 0;
}
