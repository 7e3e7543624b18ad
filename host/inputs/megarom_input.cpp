// SPDX-License-Identifier: MIT
#include "inputs/megarom_input.h"

#include "errors.h"
#include "image/numbers.h"
#include "inputs/mapper_detection.h"

namespace dir80_host {

void load_megarom_pages(std::string_view content, const input_request& request,
                        loaded_program& program) {
    const std::string& file = request.file;
    const std::vector<uint8_t> rom(content.begin(), content.end());
    mapper_kind kind = mapper_kind::ascii8;
    if (request.mapper) {
        kind = *request.mapper;
    } else {
        const mapper_guess guess = guess_msx_mapper(rom);
        if (!guess.chosen) {
            throw input_error(file + ": " + std::to_string(content.size()) +
                              " bytes, more than a plain cartridge's 32 KiB, and no store to any "
                              "mapper's switching addresses: give --mapper ascii8, ascii16, "
                              "konami or konami-scc");
        }
        kind = *guess.chosen;
        program.notes.push_back(file + ": " + evidence_text(guess));
    }
    const uint32_t page_size = bank_size_of(kind);
    if (content.size() % page_size != 0 || content.size() / page_size > MAX_BANKS) {
        throw input_error(file + ": " + std::to_string(content.size()) + " bytes is no whole number of " +
                          std::to_string(page_size / 1024) + " KiB pages of the " + mapper_name(kind) +
                          " mapper, up to " + std::to_string(MAX_BANKS));
    }
    const auto pages = static_cast<uint32_t>(content.size() / page_size);
    banked_image banked;
    banked.switching = switching_of(kind, pages);
    banked.bank_size = page_size;
    banked.bytes = rom;
    banked.file = file;
    // The BIOS finds the header in page 0 at 0x4000.
    banked.list(0, 0, listed_by::machine);
    list_banks_by_writes(rom, banked, nullptr);
    for (uint32_t page = 0; page < pages; ++page) {
        const size_t slot = banked.switching.listed_at[page];
        if (banked.switching.switched(slot)) continue;
        program.image.load(banked.switching.slots[slot].first, rom.data() + page * page_size,
                           page_size, file, file + " (page " + std::to_string(page) + ")");
    }
    program.banks_at_start = reset_state(banked.switching);
    program.banked = std::move(banked);
}

}  // namespace dir80_host
