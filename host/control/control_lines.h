// SPDX-License-Identifier: MIT
// The line of each directive as the writer writes it: as the file had it,
// or, for a directive an edit made or changed, afresh in SkoolKit's form
// (addresses as $XXXX). Each line ends with a line break.
#pragma once

#include <cstdint>
#include <string>

#include "control/control_file.h"
#include "image/banked_image.h"

namespace dir80_host {

// "$XXXX", and "03:$XXXX" in a bank.
std::string address_text(uint32_t address, bank_id bank = NO_BANK);

std::string block_line(const control_block& block);
std::string sub_block_line(const control_sub_block& sub);
std::string comment_line(const control_comment& comment);
std::string label_line(const control_label& label);
std::string setting_line(const control_setting& setting);

// The "." and ":" lines of text.
std::string continuation_lines(const control_text& text);

// ",LENGTH[,SUBLENGTHS]" as lengths says, or nothing.
std::string lengths_field(const sub_block_lengths& lengths);

}  // namespace dir80_host
