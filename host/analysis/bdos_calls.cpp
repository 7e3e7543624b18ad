// SPDX-License-Identifier: MIT
#include "analysis/bdos_calls.h"

#include <algorithm>
#include <optional>

#include "analysis/bdos_functions.h"
#include "analysis/register_values.h"

namespace dir80_host {

namespace {

constexpr uint16_t BDOS_ENTRY = 0x0005;
constexpr uint8_t CALL_NN = 0xcd;
constexpr uint8_t JP_NN = 0xc3;

// call nn, jp nn and their conditional forms (call cc,nn; jp cc,nn).
bool calls_bdos(const memory_image& image, uint16_t address, uint32_t length) {
    if (length != 3) return false;
    const uint8_t op = image.byte(address);
    const uint16_t target =
        static_cast<uint16_t>(image.byte(static_cast<uint16_t>(address + 1)) |
                              image.byte(static_cast<uint16_t>(address + 2)) << 8);
    const bool call_or_jump =
        op == CALL_NN || op == JP_NN || (op & 0xc7) == 0xc4 || (op & 0xc7) == 0xc2;
    return call_or_jump && target == BDOS_ENTRY;
}

}  // namespace

std::string bdos_function_text(uint8_t function, int cpm_version) {
    std::string text = "BDOS " + std::to_string(function);
    if (const char* name = bdos_function_name(function, cpm_version)) {
        text += std::string(": ") + name;
    }
    return text;
}

void note_bdos_calls(code_map& map, const memory_image& image, int cpm_version) {
    const register_values values(map, image);
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] != byte_role::instruction_start ||
            !calls_bdos(image, static_cast<uint16_t>(address), map.lengths[address])) {
            continue;
        }
        const std::optional<uint8_t> function = values.before(static_cast<uint16_t>(address), reg8::c);
        if (!function) continue;
        const address_note note{static_cast<uint16_t>(address),
                                bdos_function_text(*function, cpm_version)};
        const auto place = std::upper_bound(
            map.notes.begin(), map.notes.end(), note,
            [](const address_note& a, const address_note& b) { return a.address < b.address; });
        map.notes.insert(place, note);
    }
}

}  // namespace dir80_host
