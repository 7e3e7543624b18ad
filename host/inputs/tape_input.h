// SPDX-License-Identifier: MIT
// Tape images (.tap and .tzx, read through libspectrum): the CODE files
// saved with the Spectrum's standard header, each at the address its header
// gives. The blocks are numbered from 0 in tape order, as tzxlist numbers
// them.
#pragma once

#include <string>
#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

// Loads every CODE file of the tape content, or those whose header or data
// block request.tape_blocks selects. Throws input_error naming request.file
// when libspectrum cannot read the tape, it holds no CODE file, or a
// selected block is none or holds fewer bytes than its header says.
void load_tape(std::string_view content, const input_request& request, loaded_program& program);

// One line for each block of the tape content: its number, type, name,
// start (a CODE file's address, a program's auto-start line) and length in
// bytes, under a heading line. Throws input_error as load_tape does.
std::string list_tape_blocks(std::string_view content, const std::string& file);

}  // namespace dir80_host
