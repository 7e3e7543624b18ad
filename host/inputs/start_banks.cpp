// SPDX-License-Identifier: MIT
#include "inputs/start_banks.h"

namespace dir80_host {

std::optional<bank_id> bank_at_start(const loaded_program& program, uint32_t address) {
    if (!program.banked) return NO_BANK;
    return resolve_bank(program.banked->switching, program.banks_at_start, address).bank;
}

}  // namespace dir80_host
