// SPDX-License-Identifier: MIT
// A tape image (.tap or .tzx) read through libspectrum: its blocks in tape
// order, numbered from 0 as tzxlist numbers them, with what each holds (a
// standard header, the data after one, or another kind of block), and its
// signal, edge by edge, played from any block on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dir80_host {

struct spectrum_functions;

enum class block_role : uint8_t {
    header,  // 19 bytes of a standard header, flag 0x00
    data,    // flag 0xff, payload and checksum
    other,   // any other block, with or without bytes
};

// The fields of a standard header, past its flag byte.
struct tape_header {
    uint8_t type = 0;      // 0 program, 1 number array, 2 character array, 3 code
    std::string name;      // as printable text: ? for other bytes, trailing blanks dropped
    std::string raw_name;  // the ten bytes as saved
    uint16_t length = 0;
    uint16_t parameter1 = 0;  // code: the address; program: the auto-start line
    uint16_t parameter2 = 0;  // program: the length of the program without its variables
};

constexpr uint8_t PROGRAM_FILE = 0;
constexpr uint8_t CODE_FILE = 3;

struct tape_block {
    uint32_t index = 0;
    int type = 0;  // the block's TZX id (0x10 standard, 0x11 turbo, ...)
    block_role role = block_role::other;
    std::string description;         // libspectrum's, in lower case
    const uint8_t* bytes = nullptr;  // flag, payload and checksum where standard
    size_t length = 0;
    std::optional<tape_header> header;   // for a header block
    std::optional<size_t> header_block;  // a data block's header, as an index
    std::optional<size_t> data_block;    // a header's data block
    uint64_t duration = 0;  // in T-states of the 3.5 MHz clock, the pause included
};

// Whether a block carries bytes to load, and whether the ROM's own loader
// reads it as saved (standard timing, so it can be delivered whole).
bool carries_data(const tape_block& block);
bool standard_timing(const tape_block& block);
// Pilot tones and pulse sequences: signal that leads into a data block.
bool carries_signal(const tape_block& block);

// One step of the signal: wait this long from the previous step, then
// apply the flags.
struct tape_edge {
    uint32_t tstates = 0;
    bool block_end = false;    // the block (and its pause) is over
    bool stop = false;         // the tape stops here
    bool stop_on_48k = false;  // ... on a 48K machine
    bool no_edge = false;      // the level does not change
    bool level_low = false;    // the level is set, not toggled
    bool level_high = false;
    bool tape_end = false;  // nothing more to play
};

// Where the block being played stands.
enum class block_phase : uint8_t { leader, data, pause, other };

class tape_file {
public:
    // Throws input_error naming file when the content is compressed, not a
    // .tap or .tzx tape, or unreadable.
    tape_file(std::string_view content, const std::string& file);
    ~tape_file();
    tape_file(const tape_file&) = delete;
    tape_file& operator=(const tape_file&) = delete;

    const std::vector<tape_block>& blocks() const { return blocks_; }
    const std::string& file() const { return file_; }

    // True when the tape's hardware information says it needs a 128K
    // machine: the 48K does not run it, or a 128K model's special hardware
    // is used.
    bool wants_128k() const { return wants_128k_; }

    // Playback: the block whose signal comes next, starting over from a
    // block, the next step of the signal, and how far the block has got.
    size_t position() const;
    void select(size_t block);
    void select_next();
    tape_edge next_edge();
    block_phase phase() const;

private:
    struct library_tape;
    void read_blocks();

    std::string file_;
    const spectrum_functions& spectrum_;
    std::unique_ptr<library_tape> tape_;
    std::vector<tape_block> blocks_;
    bool wants_128k_ = false;
};

}  // namespace dir80_host
