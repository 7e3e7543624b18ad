// SPDX-License-Identifier: MIT
#include "emulation/machine_kind.h"

namespace dir80_host {

namespace {

// Kinds of input that no model here emulates run on the plain machine.
constexpr machine_kind EMULATED[] = {machine_kind::plain, machine_kind::spectrum48,
                                     machine_kind::spectrum128, machine_kind::msx};

}  // namespace

std::optional<machine_kind> machine_named(std::string_view name) {
    for (const machine_kind kind : EMULATED) {
        if (name == name_of(kind)) return kind;
    }
    return std::nullopt;
}

std::string_view name_of(machine_kind kind) {
    if (kind == machine_kind::spectrum48) return "spectrum48";
    if (kind == machine_kind::spectrum128) return "spectrum128";
    if (kind == machine_kind::msx) return "msx";
    return "plain";
}

bool is_spectrum(machine_kind kind) {
    return kind == machine_kind::spectrum48 || kind == machine_kind::spectrum128;
}

// The MSX's video processor (50 Hz, as C-BIOS's international machine has
// it) draws 313 lines of 228 T-states.
uint32_t frame_length(machine_kind kind) {
    if (kind == machine_kind::spectrum48) return 69888;
    if (kind == machine_kind::spectrum128) return 70908;
    if (kind == machine_kind::msx) return 313 * 228;
    return 0;
}

uint32_t interrupt_length(machine_kind kind) {
    if (kind == machine_kind::spectrum48) return 32;
    if (kind == machine_kind::spectrum128) return 36;
    return 0;
}

}  // namespace dir80_host
