// SPDX-License-Identifier: MIT
// Stand-ins for routines that take in-line data (an MSX cartridge's calls
// of the BIOS's SYNCHR and CALLF on the plain machine, which holds no
// BIOS): each returns past the data behind the call that reached it, as the
// routine would, instead of into the data.
#pragma once

#include <vector>

#include "analysis/analysis_request.h"
#include "emulation/system_calls.h"

namespace dir80_host {

class inline_stubs : public system_calls {
public:
    // rules whose routines the machine does not hold.
    explicit inline_stubs(std::vector<inline_rule> rules);

    bool serves(uint16_t address) const override;
    call_result serve(call_registers& registers, machine& memory) override;

private:
    const inline_rule* rule_at(uint16_t address) const;
    std::vector<inline_rule> rules_;
};

}  // namespace dir80_host
