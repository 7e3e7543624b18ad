// SPDX-License-Identifier: MIT
// A Spectrum's state written as a snapshot (.z80 or .szx) through
// libspectrum, for other tools and emulators to take up where dir80 left
// the machine: a tape as loaded, or a program as emulated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/loaded_program.h"

namespace dir80_host {

enum class snapshot_format : uint8_t { z80, szx };

// The format a file's name asks for (.z80 or .szx, in any case).
std::optional<snapshot_format> snapshot_format_for(const std::string& file);

struct spectrum_state {
    machine_kind kind = machine_kind::spectrum48;
    cpu_registers registers;
    uint8_t port_7ffd = 0;  // the 128K's paging
    // The RAM banks by number, 16 KiB each: on the 48K, 5, 2 and 0 are
    // 0x4000, 0x8000 and 0xc000; the others stay empty.
    std::array<std::vector<uint8_t>, 8> banks;
};

// The snapshot's bytes, for file. Throws input_error naming file when
// libspectrum cannot be opened.
std::string snapshot_bytes(const spectrum_state& state, snapshot_format format,
                           const std::string& file);

}  // namespace dir80_host
