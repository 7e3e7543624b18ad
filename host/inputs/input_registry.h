// SPDX-License-Identifier: MIT
// Reading the input files into the memory image: one loader per format,
// chosen by --format or by the file's name and content; several files make
// one image, but a program with banks is one file (and --rom).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/memory_image.h"
#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

enum class input_format { automatic, binary, intel_hex, snapshot, tape, cpm, msx, bload, sms };

struct input_source {
    std::string file;
    std::optional<uint32_t> origin;  // from FILE@ORIGIN
};

// What the command line says about every input.
struct input_options {
    input_format format = input_format::automatic;
    uint32_t origin = 0;                // binary input without its own origin
    bool origin_given = false;          // --origin was given (standard input may be binary)
    std::optional<uint32_t> page;       // --page: the RAM bank at 0xc000
    std::vector<tape_block_choice> tape_blocks;  // --tape-block; empty: every CODE file
    bool run_tapes = false;                      // keep tapes whole for the machine to load
    std::string rom_file;               // --rom: loaded at 0x0000 before the inputs
    std::optional<mapper_kind> mapper;  // --mapper: an MSX MegaROM's
    // A 128K snapshot shows its paged bank alone at 0xc000, as with --page,
    // rather than all eight banks (the emulated machine runs one image).
    bool one_bank = false;
};

// Splits FILE@ORIGIN when the text after the last "@" is a number; any
// other argument is a file name as it stands.
input_source parse_input_argument(const std::string& argument);

// The words --format takes, "auto" first, and the format of one of them.
std::vector<std::string> format_words();
std::optional<input_format> format_of_word(std::string_view word);

// The format a file's name and content ask for: Intel HEX for .hex, .ihx,
// .ihex and .ihe, a CP/M program for .com, an MSX cartridge for .rom, .mx1
// and .mx2 starting with "AB" (in any case) or the MSX2 SUB-ROM starting
// with "CD", an MSX BLOAD file for .bin with its header, a snapshot or tape
// where libspectrum identifies one, a Sega Master System or Game Gear ROM
// for .sms and .gg, raw binary otherwise.
input_format format_for(const std::string& file, std::string_view content);

// Loads one input into program: binary at its own origin or else
// options.origin, the other formats where they say. Returns the format it
// was read as. Throws input_error or usage_error.
input_format load_input(const input_source& input, const input_options& options,
                        loaded_program& program);

// The ROM file, if any, then every input, into one program. Throws
// input_error or usage_error, also for --page or --tape-block without an
// input they apply to.
loaded_program load_inputs(const std::vector<input_source>& inputs, const input_options& options);

// The block lists of the tape inputs (--list-blocks), each under its file's
// name when there are several inputs. Throws usage_error when no input is a
// tape.
std::string list_blocks(const std::vector<input_source>& inputs, const input_options& options);

}  // namespace dir80_host
