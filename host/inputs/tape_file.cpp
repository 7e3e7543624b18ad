// SPDX-License-Identifier: MIT
#include "inputs/tape_file.h"

#include "errors.h"
#include "inputs/zx_library.h"

namespace dir80_host {

namespace {

constexpr size_t HEADER_BLOCK_SIZE = 19;
constexpr uint8_t HEADER_FLAG = 0x00;
constexpr uint8_t DATA_FLAG = 0xff;

// The TZX hardware block's computers (type 0), and what it says of each.
constexpr int COMPUTERS = 0;
constexpr int LAST_48K_MODEL = 2;    // 16K, 48K/Plus, 48K issue 1
constexpr int FIRST_128K_MODEL = 3;  // 128K, +2
constexpr int LAST_128K_MODEL = 5;   // +2A/+3
constexpr int USES_SPECIAL_HARDWARE = 1;
constexpr int DOES_NOT_RUN = 3;

uint16_t word_at(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

tape_header header_of(const uint8_t* bytes) {
    tape_header header;
    header.type = bytes[1];
    header.raw_name.assign(reinterpret_cast<const char*>(bytes + 2), 10);
    for (const char c : header.raw_name) {
        const auto byte = static_cast<unsigned char>(c);
        header.name += byte >= 0x20 && byte < 0x7f ? c : '?';
    }
    while (!header.name.empty() && header.name.back() == ' ') header.name.pop_back();
    header.length = word_at(bytes + 12);
    header.parameter1 = word_at(bytes + 14);
    header.parameter2 = word_at(bytes + 16);
    return header;
}

bool has_bytes(int type) {
    return type == LIBSPECTRUM_TAPE_BLOCK_ROM || type == LIBSPECTRUM_TAPE_BLOCK_TURBO ||
           type == LIBSPECTRUM_TAPE_BLOCK_PURE_DATA;
}

}  // namespace

bool carries_data(const tape_block& block) {
    switch (block.type) {
        case LIBSPECTRUM_TAPE_BLOCK_ROM:
        case LIBSPECTRUM_TAPE_BLOCK_TURBO:
        case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
        case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
        case LIBSPECTRUM_TAPE_BLOCK_GENERALISED_DATA:
        case LIBSPECTRUM_TAPE_BLOCK_RLE_PULSE:
        case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
            return true;
        default:
            return false;
    }
}

bool standard_timing(const tape_block& block) {
    return block.type == LIBSPECTRUM_TAPE_BLOCK_ROM && block.length > 0;
}

bool carries_signal(const tape_block& block) {
    return block.type == LIBSPECTRUM_TAPE_BLOCK_PURE_TONE ||
           block.type == LIBSPECTRUM_TAPE_BLOCK_PULSES ||
           block.type == LIBSPECTRUM_TAPE_BLOCK_PULSE_SEQUENCE;
}

struct tape_file::library_tape {
    explicit library_tape(const spectrum_functions& functions) : spectrum(functions) {}
    ~library_tape() {
        if (tape) spectrum.tape_free(tape);
    }
    const spectrum_functions& spectrum;
    libspectrum_tape* tape = nullptr;
};

tape_file::tape_file(std::string_view content, const std::string& file)
    : file_(file),
      spectrum_(spectrum_library(file)),
      tape_(std::make_unique<library_tape>(spectrum_)) {
    if (is_compressed(content))
        throw input_error(file + ": the tape is compressed; unpack it first");
    const libspectrum_id_t type = spectrum_file_type(content, file);
    // Tapes of sampled sound (CSW, WAV) hold no blocks of bytes to load;
    // libspectrum's reader of Warajevo tapes runs out of memory on a few
    // bytes of some, so only .tap and .tzx are read.
    if (type != LIBSPECTRUM_ID_TAPE_TAP && type != LIBSPECTRUM_ID_TAPE_TZX) {
        throw input_error(file + ": not a .tap or .tzx tape");
    }
    tape_->tape = spectrum_.tape_alloc();
    if (spectrum_.tape_read(tape_->tape, spectrum_bytes(content), content.size(), type,
                            file.c_str()) != LIBSPECTRUM_ERROR_NONE) {
        // A failed read has freed the tape's blocks already but left it
        // pointing at them: freeing the tape again would free them twice.
        tape_->tape = nullptr;
        const std::string message = take_spectrum_library_message();
        throw input_error(file + ": not a readable tape" + (message.empty() ? "" : ": " + message));
    }
    take_spectrum_library_message();
    read_blocks();
}

tape_file::~tape_file() = default;

void tape_file::read_blocks() {
    libspectrum_tape_iterator iterator = nullptr;
    std::optional<size_t> open_header;
    for (libspectrum_tape_block* block = spectrum_.tape_iterator_init(&iterator, tape_->tape);
         block; block = spectrum_.tape_iterator_next(&iterator)) {
        tape_block entry;
        entry.index = static_cast<uint32_t>(blocks_.size());
        entry.type = spectrum_.tape_block_type(block);
        if (has_bytes(entry.type)) {
            entry.bytes = spectrum_.tape_block_data(block);
            entry.length = entry.bytes ? spectrum_.tape_block_data_length(block) : 0;
        }
        entry.duration = spectrum_.tape_block_length(block);
        if (entry.type == LIBSPECTRUM_TAPE_BLOCK_HARDWARE) {
            for (size_t i = 0; i < spectrum_.tape_block_count(block); ++i) {
                const int kind = spectrum_.tape_block_types(block, i);
                const int model = spectrum_.tape_block_ids(block, i);
                const int says = spectrum_.tape_block_values(block, i);
                if (kind != COMPUTERS) continue;
                if (model >= FIRST_128K_MODEL && model <= LAST_128K_MODEL &&
                    says == USES_SPECIAL_HARDWARE) {
                    wants_128k_ = true;
                }
                if (model <= LAST_48K_MODEL && says == DOES_NOT_RUN) wants_128k_ = true;
            }
        }
        if (entry.length == HEADER_BLOCK_SIZE && entry.bytes[0] == HEADER_FLAG) {
            entry.role = block_role::header;
            entry.header = header_of(entry.bytes);
            open_header = blocks_.size();
        } else if (entry.length >= 2 && entry.bytes[0] == DATA_FLAG) {
            entry.role = block_role::data;
            if (open_header) {
                entry.header_block = open_header;
                blocks_[*open_header].data_block = blocks_.size();
            }
            open_header.reset();
        } else {
            // Only data blocks end a header's wait for its data; pauses
            // and comments between them do not.
            if (carries_data(entry)) open_header.reset();
        }
        if (entry.role == block_role::other) {
            char description[64] = "";
            spectrum_.tape_block_description(description, sizeof description, block);
            entry.description = description;
            for (char& c : entry.description) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
        }
        blocks_.push_back(std::move(entry));
    }
    take_spectrum_library_message();
    if (!blocks_.empty()) spectrum_.tape_nth_block(tape_->tape, 0);
}

size_t tape_file::position() const {
    int n = 0;
    if (spectrum_.tape_position(&n, tape_->tape) != LIBSPECTRUM_ERROR_NONE) n = 0;
    take_spectrum_library_message();
    return static_cast<size_t>(n);
}

void tape_file::select(size_t block) {
    spectrum_.tape_nth_block(tape_->tape, static_cast<int>(block));
    take_spectrum_library_message();
}

void tape_file::select_next() {
    spectrum_.tape_select_next_block(tape_->tape);
    take_spectrum_library_message();
}

tape_edge tape_file::next_edge() {
    libspectrum_dword tstates = 0;
    int flags = 0;
    tape_edge edge;
    if (blocks_.empty() ||
        spectrum_.tape_get_next_edge(&tstates, &flags, tape_->tape) != LIBSPECTRUM_ERROR_NONE) {
        take_spectrum_library_message();
        edge.tape_end = edge.stop = edge.block_end = true;
        return edge;
    }
    edge.tstates = tstates;
    edge.block_end = (flags & *spectrum_.TAPE_FLAGS_BLOCK) != 0;
    edge.stop = (flags & *spectrum_.TAPE_FLAGS_STOP) != 0;
    edge.stop_on_48k = (flags & *spectrum_.TAPE_FLAGS_STOP48) != 0;
    edge.no_edge = (flags & *spectrum_.TAPE_FLAGS_NO_EDGE) != 0;
    edge.level_low = (flags & *spectrum_.TAPE_FLAGS_LEVEL_LOW) != 0;
    edge.level_high = (flags & *spectrum_.TAPE_FLAGS_LEVEL_HIGH) != 0;
    edge.tape_end = (flags & *spectrum_.TAPE_FLAGS_TAPE) != 0;
    return edge;
}

block_phase tape_file::phase() const {
    switch (spectrum_.tape_state(tape_->tape)) {
        case LIBSPECTRUM_TAPE_STATE_PILOT:
        case LIBSPECTRUM_TAPE_STATE_SYNC1:
        case LIBSPECTRUM_TAPE_STATE_SYNC2:
            return block_phase::leader;
        case LIBSPECTRUM_TAPE_STATE_DATA1:
        case LIBSPECTRUM_TAPE_STATE_DATA2:
            return block_phase::data;
        case LIBSPECTRUM_TAPE_STATE_PAUSE:
        case LIBSPECTRUM_TAPE_STATE_TAIL:
            return block_phase::pause;
        default:
            return block_phase::other;
    }
}

}  // namespace dir80_host
