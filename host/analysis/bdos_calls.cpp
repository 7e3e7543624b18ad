// SPDX-License-Identifier: MIT
#include "analysis/bdos_calls.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

namespace dir80_host {

namespace {

constexpr uint16_t BDOS_ENTRY = 0x0005;
constexpr uint8_t LD_C_N = 0x0e;
constexpr uint8_t CALL_NN = 0xcd;
constexpr uint8_t JP_NN = 0xc3;

// The CP/M 2.2 BDOS functions, by number; 38 and 39 are unused there.
constexpr std::array<const char*, 41> BDOS_FUNCTIONS = {
    "system reset",
    "console input",
    "console output",
    "reader input",
    "punch output",
    "list output",
    "direct console I/O",
    "get I/O byte",
    "set I/O byte",
    "print string",
    "read console buffer",
    "get console status",
    "return version number",
    "reset disk system",
    "select disk",
    "open file",
    "close file",
    "search for first",
    "search for next",
    "delete file",
    "read sequential",
    "write sequential",
    "make file",
    "rename file",
    "return login vector",
    "return current disk",
    "set DMA address",
    "get allocation vector address",
    "write protect disk",
    "get read-only vector",
    "set file attributes",
    "get disk parameter block address",
    "set/get user code",
    "read random",
    "write random",
    "compute file size",
    "set random record",
    "reset drive",
    nullptr,
    nullptr,
    "write random with zero fill",
};

// True when the instruction may leave another value in c, so that an
// earlier "ld c,N" no longer tells the function. Calls and restarts count:
// the routine called may change c.
bool may_change_c(const uint8_t* bytes, uint32_t length) {
    uint8_t op = bytes[0];
    if ((op == 0xdd || op == 0xfd) && length > 1) op = bytes[1];  // ld c,(ix+d) and the like
    if (op == 0xcb && length > 1) {
        const uint8_t cb = bytes[length - 1];
        return (cb & 7) == 1 && (cb < 0x40 || cb >= 0x80);  // shifts, res and set of c
    }
    if (op == 0xed && length > 1) {
        const uint8_t ed = bytes[1];
        return ed == 0x48 || ed == 0x4b ||
               (ed >= 0xa0 && ed <= 0xbb);  // in c,(c); ld bc,(nn); block ops
    }
    switch (op) {
        case 0x01:
        case 0x03:
        case 0x0b:
        case 0x0c:
        case 0x0d:
        case 0x0e:  // bc and c loads, inc, dec
        case 0xc1:
        case 0xd9:
        case 0xe3:  // pop bc, exx, ex (sp),hl
            return true;
        default:
            break;
    }
    if (op >= 0x48 && op <= 0x4f) return true;                                      // ld c,r
    return op == 0xcd || op == 0xc7 || (op & 0xc7) == 0xc4 || (op & 0xc7) == 0xc7;  // calls, rst
}

bool calls_bdos(const memory_image& image, uint16_t address, uint32_t length) {
    if (length != 3) return false;
    const uint8_t op = image.byte(address);
    const uint16_t target =
        static_cast<uint16_t>(image.byte(static_cast<uint16_t>(address + 1)) |
                              image.byte(static_cast<uint16_t>(address + 2)) << 8);
    return (op == CALL_NN || op == JP_NN) && target == BDOS_ENTRY;
}

}  // namespace

std::string bdos_function_text(uint8_t function) {
    std::string text = "BDOS " + std::to_string(function);
    if (function < BDOS_FUNCTIONS.size() && BDOS_FUNCTIONS[function]) {
        text += std::string(": ") + BDOS_FUNCTIONS[function];
    }
    return text;
}

void note_bdos_calls(code_map& map, const memory_image& image) {
    // Where other code jumps in, the value of c may come from elsewhere.
    std::unordered_set<uint16_t> targets;
    for (const code_reference& reference : map.code_references) targets.insert(reference.target);

    // The instruction that ends right before each instruction start.
    std::vector<std::optional<uint16_t>> previous(memory_image::SIZE);
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] != byte_role::instruction_start) continue;
        const uint32_t next = address + map.lengths[address];
        if (next < memory_image::SIZE && map.roles[next] == byte_role::instruction_start) {
            previous[next] = static_cast<uint16_t>(address);
        }
    }

    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (map.roles[address] != byte_role::instruction_start ||
            !calls_bdos(image, static_cast<uint16_t>(address), map.lengths[address])) {
            continue;
        }
        std::optional<uint16_t> at = static_cast<uint16_t>(address);
        while (!targets.count(*at) && (at = previous[*at])) {
            uint8_t bytes[4] = {};
            const uint32_t length = std::min<uint32_t>(map.lengths[*at], sizeof bytes);
            for (uint32_t i = 0; i < length; ++i) {
                bytes[i] = image.byte(static_cast<uint16_t>(*at + i));
            }
            if (bytes[0] == LD_C_N && length == 2) {
                const address_note note{static_cast<uint16_t>(address),
                                        bdos_function_text(bytes[1])};
                const auto place =
                    std::upper_bound(map.notes.begin(), map.notes.end(), note,
                                     [](const address_note& a, const address_note& b) {
                                         return a.address < b.address;
                                     });
                map.notes.insert(place, note);
                break;
            }
            if (may_change_c(bytes, length)) break;
        }
    }
}

}  // namespace dir80_host
