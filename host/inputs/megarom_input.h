// SPDX-License-Identifier: MIT
// MSX MegaROMs: cartridges of more than 32 KiB whose pages a mapper
// (ASCII8, ASCII16, Konami, Konami with SCC) switches into 0x4000-0xbfff.
// The mapper is the one asked for, or the one the code's stores tell (see
// mapper_detection.h); each page is listed in the slot the code switches
// it into with a constant, page 0 at 0x4000.
#pragma once

#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// The pages of content as program's banks; the pages of slots that list
// one page alone go into program.image. The reset's banks are where paths
// start. Throws input_error naming request.file for a size that is no
// whole number of pages (or more than 256), and where no mapper is asked
// for and the code stores to none.
void load_megarom_pages(std::string_view content, const input_request& request,
                        loaded_program& program);

}  // namespace dir80_host
