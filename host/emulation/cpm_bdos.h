// SPDX-License-Identifier: MIT
// A BDOS at 0x0005 that answers a CP/M program plausibly, so that the
// program takes its ordinary path: the version asked for (2.2 or 3.1),
// console output kept as text, console input from a text given beforehand
// (then CTRL-Z, the end of input, for ever), and a disk on which no file is
// found and none can be made. Function 0 ends the run, as the warm boot
// does.
#pragma once

#include <cstdint>
#include <string>

#include "emulation/system_calls.h"

namespace dir80_host {

class cpm_bdos : public system_calls {
public:
    static constexpr uint16_t ENTRY = 0x0005;

    cpm_bdos(int cpm_version, std::string console_input);

    bool serves(uint16_t address) const override { return address == ENTRY; }
    call_result serve(call_registers& registers, machine& memory) override;

    // Everything the program wrote to the console so far.
    const std::string& console_output() const { return output_; }

    // A new run: the input from its start again, no output yet.
    void restart();

private:
    uint8_t next_input();
    uint16_t answer(uint8_t function, call_registers& registers, machine& memory);

    int version_;
    std::string input_;
    size_t read_ = 0;
    std::string output_;
    uint8_t user_ = 0;
};

}  // namespace dir80_host
