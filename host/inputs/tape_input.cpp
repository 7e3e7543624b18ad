// SPDX-License-Identifier: MIT
#include "inputs/tape_input.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/zx_library.h"

namespace dir80_host {

namespace {

// A standard header block: flag 0x00, type, a 10-character name, the data
// length, two parameters and the checksum.
constexpr size_t HEADER_BLOCK_SIZE = 19;
constexpr uint8_t HEADER_FLAG = 0x00;
constexpr uint8_t DATA_FLAG = 0xff;
constexpr uint8_t CODE_FILE = 3;
constexpr uint16_t NO_AUTO_START = 0x8000;  // a program line at or above it

enum class block_role { header, data, other };

struct tape_block {
    uint32_t index;
    block_role role = block_role::other;
    std::string description;                  // libspectrum's, for blocks that are neither
    const libspectrum_byte* bytes = nullptr;  // flag, payload and checksum
    size_t length = 0;
    std::optional<size_t> header;  // a data block's header, as an index into the blocks
    std::optional<size_t> data;    // a header's data block
};

struct tape_free {
    const spectrum_functions* spectrum;
    void operator()(libspectrum_tape* tape) const { spectrum->tape_free(tape); }
};
using tape_pointer = std::unique_ptr<libspectrum_tape, tape_free>;

bool carries_data(libspectrum_tape_type type) {
    return type == LIBSPECTRUM_TAPE_BLOCK_ROM || type == LIBSPECTRUM_TAPE_BLOCK_TURBO ||
           type == LIBSPECTRUM_TAPE_BLOCK_PURE_DATA;
}

uint16_t word_at(const libspectrum_byte* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The header's fields, past the flag byte.
uint8_t file_type(const tape_block& header) { return header.bytes[1]; }
uint16_t declared_length(const tape_block& header) { return word_at(header.bytes + 12); }
uint16_t first_parameter(const tape_block& header) { return word_at(header.bytes + 14); }

std::string file_name(const tape_block& header) {
    std::string name;
    for (size_t i = 2; i < 12; ++i) {
        const libspectrum_byte c = header.bytes[i];
        name += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

class tape_reader {
public:
    tape_reader(std::string_view content, const std::string& file)
        : file_(file), spectrum_(spectrum_library(file)), tape_(nullptr, tape_free{&spectrum_}) {
        if (is_compressed(content))
            throw input_error(file + ": the tape is compressed; unpack it first");
        const libspectrum_id_t type = spectrum_file_type(content, file);
        // Tapes of sampled sound (CSW, WAV) hold no blocks of bytes to load;
        // libspectrum's reader of Warajevo tapes runs out of memory on a few
        // bytes of some, so only .tap and .tzx are read.
        if (type != LIBSPECTRUM_ID_TAPE_TAP && type != LIBSPECTRUM_ID_TAPE_TZX) {
            throw input_error(file + ": not a .tap or .tzx tape");
        }
        tape_.reset(spectrum_.tape_alloc());
        if (spectrum_.tape_read(tape_.get(), spectrum_bytes(content), content.size(), type,
                                file.c_str()) != LIBSPECTRUM_ERROR_NONE) {
            // A failed read has freed the tape's blocks already but left it
            // pointing at them: freeing the tape again would free them twice.
            static_cast<void>(tape_.release());
            const std::string message = take_spectrum_library_message();
            throw input_error(file + ": not a readable tape" +
                              (message.empty() ? "" : ": " + message));
        }
        take_spectrum_library_message();
        read_blocks();
    }

    const std::vector<tape_block>& blocks() const { return blocks_; }
    const std::string& file() const { return file_; }

private:
    void read_blocks() {
        libspectrum_tape_iterator iterator = nullptr;
        std::optional<size_t> open_header;
        for (libspectrum_tape_block* block = spectrum_.tape_iterator_init(&iterator, tape_.get());
             block; block = spectrum_.tape_iterator_next(&iterator)) {
            tape_block entry;
            entry.index = static_cast<uint32_t>(blocks_.size());
            const libspectrum_tape_type type = spectrum_.tape_block_type(block);
            if (carries_data(type)) {
                entry.bytes = spectrum_.tape_block_data(block);
                entry.length = entry.bytes ? spectrum_.tape_block_data_length(block) : 0;
            }
            if (entry.length == HEADER_BLOCK_SIZE && entry.bytes[0] == HEADER_FLAG) {
                entry.role = block_role::header;
                open_header = blocks_.size();
            } else if (entry.length >= 2 && entry.bytes[0] == DATA_FLAG) {
                entry.role = block_role::data;
                if (open_header) {
                    entry.header = open_header;
                    blocks_[*open_header].data = blocks_.size();
                }
                open_header.reset();
            } else {
                char description[64] = "";
                spectrum_.tape_block_description(description, sizeof description, block);
                entry.description = description;
                for (char& c : entry.description) {
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                }
                // Only data blocks end a header's wait for its data; pauses
                // and comments between them do not.
                if (entry.bytes) open_header.reset();
            }
            blocks_.push_back(std::move(entry));
        }
        take_spectrum_library_message();
    }

    std::string file_;
    const spectrum_functions& spectrum_;
    tape_pointer tape_;
    std::vector<tape_block> blocks_;
};

const char* const FILE_TYPES[] = {"program", "number array", "character array", "code"};

std::string type_text(const tape_block& block, const std::vector<tape_block>& blocks) {
    switch (block.role) {
        case block_role::header: {
            const uint8_t type = file_type(block);
            return type <= CODE_FILE ? std::string(FILE_TYPES[type]) + " header"
                                     : "header of type " + std::to_string(type);
        }
        case block_role::data:
            if (block.header) {
                const uint8_t type = file_type(blocks[*block.header]);
                return type <= CODE_FILE ? FILE_TYPES[type] : "data";
            }
            return "data without header";
        case block_role::other:
            break;
    }
    return block.description.empty() ? "no data" : block.description;
}

// A CODE header and its data block, to load.
struct code_file {
    const tape_block* header;
    const tape_block* data;
};

code_file code_file_of(const tape_reader& tape, uint32_t index) {
    const std::vector<tape_block>& blocks = tape.blocks();
    const std::string where = tape.file() + ": block " + std::to_string(index);
    if (index >= blocks.size()) {
        throw input_error(where + " does not exist: the tape has blocks 0-" +
                          std::to_string(blocks.size() - 1) + " (see --list-blocks)");
    }
    const tape_block& block = blocks[index];
    const tape_block* header = nullptr;
    if (block.role == block_role::header) header = &block;
    if (block.role == block_role::data && block.header) header = &blocks[*block.header];
    if (!header) {
        throw input_error(where + " (" + type_text(block, blocks) +
                          ") has no header to give its address, so it cannot be loaded");
    }
    if (file_type(*header) != CODE_FILE) {
        const uint8_t type = file_type(*header);
        const std::string kind = type < CODE_FILE ? FILE_TYPES[type] : "file";
        throw input_error(where + " belongs to the " + kind + " \"" + file_name(*header) +
                          "\": only CODE files are loaded");
    }
    if (!header->data) {
        throw input_error(where + ": the CODE header \"" + file_name(*header) +
                          "\" has no data block after it");
    }
    return {header, &blocks[*header->data]};
}

// every_file: the tape's CODE files are loaded all, not chosen.
void load_code_file(const code_file& code, const std::string& file, bool every_file,
                    memory_image& image) {
    const uint16_t length = declared_length(*code.header);
    const size_t held = code.data->length - 2;  // less the flag and the checksum
    const std::string where = file + ": block " + std::to_string(code.data->index);
    if (held < length) {
        throw input_error(where + " holds " + std::to_string(held) + " bytes where its header \"" +
                          file_name(*code.header) + "\" says " + std::to_string(length));
    }
    if (length == 0) return;
    try {
        image.load(first_parameter(*code.header), code.data->bytes + 1, length, file, where);
    } catch (const input_error& e) {
        // Tapes that load several files at one address hold several programs
        // or levels: the user picks which.
        if (!every_file) throw;
        throw input_error(std::string(e.what()) +
                          "; choose the CODE files with --tape-block (see --list-blocks)");
    }
}

}  // namespace

void load_tape(std::string_view content, const input_request& request, loaded_program& program) {
    const tape_reader tape(content, request.file);
    std::vector<code_file> files;
    if (request.tape_blocks.empty()) {
        for (const tape_block& block : tape.blocks()) {
            if (block.role == block_role::header && file_type(block) == CODE_FILE && block.data) {
                files.push_back({&block, &tape.blocks()[*block.data]});
            }
        }
        if (files.empty()) {
            throw input_error(request.file +
                              ": the tape holds no CODE file with a standard header "
                              "(see --list-blocks)");
        }
    } else {
        for (const uint32_t index : request.tape_blocks) {
            const code_file code = code_file_of(tape, index);
            // A header and its data block, both named, load once.
            const bool listed = std::any_of(files.begin(), files.end(), [&](const code_file& f) {
                return f.header == code.header;
            });
            if (!listed) files.push_back(code);
        }
    }
    for (const code_file& code : files) {
        load_code_file(code, request.file, request.tape_blocks.empty(), program.image);
    }
    // What a Spectrum tape loads runs on a Spectrum; the 48K unless --machine
    // chooses another.
    program.machine = machine_kind::spectrum48;
}

std::string list_tape_blocks(std::string_view content, const std::string& file) {
    const tape_reader tape(content, file);
    const std::vector<tape_block>& blocks = tape.blocks();
    std::string out = "block  type                    name          start   length\n";
    for (const tape_block& block : blocks) {
        std::string name, start, length;
        const tape_block* header = block.role == block_role::header ? &block
                                   : block.header                   ? &blocks[*block.header]
                                                                    : nullptr;
        if (header) {
            name = "\"" + file_name(*header) + "\"";
            const uint16_t parameter = first_parameter(*header);
            if (file_type(*header) == CODE_FILE) start = hex16(parameter);
            if (file_type(*header) == 0 && parameter < NO_AUTO_START) {
                start = "line " + std::to_string(parameter);
            }
        }
        if (block.role == block_role::header) length = std::to_string(declared_length(block));
        if (block.role == block_role::data) length = std::to_string(block.length - 2);
        if (block.role == block_role::other && block.bytes) length = std::to_string(block.length);
        char line[160];
        std::snprintf(line, sizeof line, "%5u  %-22s  %-12s  %-7s %6s", block.index,
                      type_text(block, blocks).c_str(), name.c_str(), start.c_str(),
                      length.c_str());
        std::string text = line;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    return out;
}

}  // namespace dir80_host
