// SPDX-License-Identifier: MIT
#include "inputs/sms_input.h"

#include <array>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/mapper_detection.h"
#include "inputs/start_banks.h"
#include "warnings.h"

namespace dir80_host {

namespace {

constexpr uint32_t BANK_SIZE = 0x4000;
// Up to three banks fill the three slots as they are: no mapper needed.
constexpr uint32_t UNMAPPED_LARGEST = 3 * BANK_SIZE;
constexpr uint32_t HEADER_SIZE = 16;
constexpr std::string_view SIGNATURE = "TMR SEGA";
constexpr size_t CHECKSUM_OFFSET = 10;
constexpr size_t SIZE_OFFSET = 15;

// The ROM sizes the low nibble of the header's last byte gives, as SMS
// Power's header documentation lists them; 0 where the code is unused.
constexpr std::array<uint32_t, 16> SIZE_CODES = {
    0x40000, 0x80000, 0x100000, 0, 0, 0, 0, 0, 0, 0, 0x2000, 0x4000, 0x8000, 0xc000, 0x10000, 0x20000};

// Where the header stands, if anywhere: the BIOS looks at 0x7ff0, then
// 0x3ff0 and 0x1ff0.
std::optional<size_t> header_offset(std::string_view content) {
    for (const size_t offset : {size_t{0x7ff0}, size_t{0x3ff0}, size_t{0x1ff0}}) {
        if (content.size() >= offset + HEADER_SIZE && content.substr(offset, SIGNATURE.size()) == SIGNATURE) {
            return offset;
        }
    }
    return std::nullopt;
}

// The 16-bit sum of the bytes the header's size covers, less the header.
uint16_t checksum(std::string_view content, uint32_t size, size_t header) {
    uint32_t sum = 0;
    for (size_t at = 0; at < size && at < content.size(); ++at) {
        if (at >= header && at < header + HEADER_SIZE) continue;
        sum += static_cast<uint8_t>(content[at]);
    }
    return static_cast<uint16_t>(sum);
}

void check_header(std::string_view content, const std::string& file, loaded_program& program) {
    const std::optional<size_t> header = header_offset(content);
    if (!header) {
        warn(file + ": no \"TMR SEGA\" header at 0x7ff0, 0x3ff0 or 0x1ff0: its checksum and size are not checked");
        return;
    }
    const auto byte = [&](size_t offset) { return static_cast<uint8_t>(content[*header + offset]); };
    const uint16_t stored = static_cast<uint16_t>(byte(CHECKSUM_OFFSET) | byte(CHECKSUM_OFFSET + 1) << 8);
    const uint32_t size = SIZE_CODES[byte(SIZE_OFFSET) & 0x0f];
    const std::string where = file + ": the header at " + hex16(static_cast<uint32_t>(*header));
    if (size == 0) {
        warn(where + " gives the unknown size code " + hex16(byte(SIZE_OFFSET) & 0x0fu));
    } else {
        if (size != content.size()) {
            warn(where + " gives a ROM of " + std::to_string(size) + " bytes; the file holds " +
                 std::to_string(content.size()));
        }
        const uint16_t sum = checksum(content, size, *header);
        if (sum != stored) {
            warn(where + " gives the checksum " + hex16(stored) + "; the ROM's bytes sum to " + hex16(sum));
        }
    }
    // "TMR SEGA" as text, the rest as bytes.
    const auto first = static_cast<uint16_t>(*header);
    const bank_id bank = bank_at_start(program, first).value_or(NO_BANK);
    program.blocks.push_back({first, static_cast<uint32_t>(SIGNATURE.size()), known_data::text, bank});
    program.blocks.push_back({static_cast<uint16_t>(first + SIGNATURE.size()),
                              HEADER_SIZE - static_cast<uint32_t>(SIGNATURE.size()), known_data::bytes,
                              bank});
}

// Bank 0 holds the vectors, bank 1 the header; the rest go where the
// Sega mapper's programs switch banks, the slot at 0x8000.
uint8_t sega_default_slot(uint32_t bank) { return static_cast<uint8_t>(bank < 2 ? bank : 2); }

}  // namespace

void load_sms_cartridge(std::string_view content, const input_request& request,
                        loaded_program& program) {
    const std::string& file = request.file;
    if (content.empty()) throw input_error(file + ": the file is empty");
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    if (content.size() <= UNMAPPED_LARGEST) {
        program.image.load(0, bytes, content.size(), file, file);
    } else {
        if (content.size() % BANK_SIZE != 0 || content.size() / BANK_SIZE > MAX_BANKS) {
            throw input_error(file + ": " + std::to_string(content.size()) +
                              " bytes is no whole number of the Sega mapper's 16 KiB banks, up to " +
                              std::to_string(MAX_BANKS));
        }
        const auto banks = static_cast<uint32_t>(content.size() / BANK_SIZE);
        banked_image banked;
        banked.switching = switching_of(mapper_kind::sega, banks);
        banked.bank_size = BANK_SIZE;
        banked.bytes.assign(bytes, bytes + content.size());
        banked.file = file;
        // The first KiB of slot 0 is always bank 0: it stays there.
        banked.list(0, 0, listed_by::machine);
        list_banks_by_writes(banked.bytes, banked, sega_default_slot);
        for (uint32_t bank = 0; bank < banks; ++bank) {
            const size_t slot = banked.switching.listed_at[bank];
            if (banked.switching.switched(slot)) continue;
            program.image.load(banked.switching.slots[slot].first, bytes + bank * BANK_SIZE, BANK_SIZE,
                               file, file + " (bank " + std::to_string(bank) + ")");
        }
        program.banks_at_start = reset_state(banked.switching);
        program.banked = std::move(banked);
    }
    check_header(content, file, program);
    for (const auto& [address, label] : {std::pair{uint16_t{0x0000}, "sms_reset"},
                                         std::pair{uint16_t{0x0038}, "sms_interrupt"},
                                         std::pair{uint16_t{0x0066}, "sms_nmi"}}) {
        const std::optional<bank_id> bank = bank_at_start(program, address);
        if (bank && (program.banked || program.image.loaded(address))) {
            program.entries.push_back({address, label, *bank});
        }
    }
}

}  // namespace dir80_host
