// SPDX-License-Identifier: MIT
// Tape images (.tap and .tzx, read through libspectrum) read without
// running them: the CODE files saved with the Spectrum's standard header,
// each at the address its header (or the BASIC loader's LOAD ... CODE)
// gives, or the blocks chosen, at their addresses; and the USR addresses
// of the BASIC loader as entries. Kept whole instead when the machine is
// to load the tape itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"
#include "inputs/tape_file.h"

namespace dir80_host {

// Loads every CODE file of the tape content, or the blocks request.tape_blocks
// chooses; with request.run_tapes, keeps the tape in program.tape instead.
// Either way the BASIC programs' USR addresses (from 0x4000 on) become
// entries labelled basic_usr, and the machine is the one the tape asks for.
// A note names the blocks left out. Throws input_error naming request.file
// when libspectrum cannot read the tape, it holds no CODE file, or a chosen
// block is none, holds no bytes, or fewer than its header says.
void load_tape(std::string_view content, const input_request& request, loaded_program& program);

// One line for each block of the tape content: its number, type, name,
// start (a CODE file's address, a program's auto-start line) and length in
// bytes, under a heading line. Throws input_error as load_tape does.
std::string list_tape_blocks(std::string_view content, const std::string& file);

// What a block is, for messages: its file's kind and name for a header and
// its data (CODE "game", BASIC "loader"), else its type ("data without
// header", "turbo speed data").
std::string tape_block_subject(const tape_file& tape, size_t block);

// One line naming the blocks of file left out: why[i] says why block i was,
// and is empty where it was loaded or holds nothing to load. Runs of blocks
// left out for one reason go together, the first three runs only. Empty
// when no block was left out.
std::string blocks_not_loaded(const std::string& file, const std::vector<std::string>& why);

}  // namespace dir80_host
