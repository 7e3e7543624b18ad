// SPDX-License-Identifier: MIT
#include "inputs/tape_input.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/basic_program.h"
#include "inputs/tape_file.h"

namespace dir80_host {

namespace {

constexpr uint16_t NO_AUTO_START = 0x8000;  // a program line at or above it
constexpr uint16_t FIRST_RAM = 0x4000;

const char* const FILE_TYPES[] = {"program", "number array", "character array", "code"};

std::string type_text(const tape_block& block, const std::vector<tape_block>& blocks) {
    switch (block.role) {
        case block_role::header: {
            const uint8_t type = block.header->type;
            return type <= CODE_FILE ? std::string(FILE_TYPES[type]) + " header"
                                     : "header of type " + std::to_string(type);
        }
        case block_role::data:
            if (block.header_block) {
                const uint8_t type = blocks[*block.header_block].header->type;
                return type <= CODE_FILE ? FILE_TYPES[type] : "data";
            }
            return "data without header";
        case block_role::other:
            break;
    }
    return block.description.empty() ? "no data" : block.description;
}

// The header of a header block or of a data block that has one.
const tape_block* header_of(const tape_block& block, const std::vector<tape_block>& blocks) {
    if (block.role == block_role::header) return &block;
    if (block.role == block_role::data && block.header_block) return &blocks[*block.header_block];
    return nullptr;
}

// The BASIC programs' facts, and where their LOAD ... CODE statements put
// the CODE files they find on the tape after them: the header's block
// index, and the address.
struct basic_reading {
    std::vector<uint16_t> usr;
    std::map<size_t, uint16_t> code_addresses;
};

basic_reading read_basic(const tape_file& tape) {
    const std::vector<tape_block>& blocks = tape.blocks();
    basic_reading reading;
    for (const tape_block& header : blocks) {
        if (header.role != block_role::header || header.header->type != PROGRAM_FILE ||
            !header.data_block) {
            continue;
        }
        const tape_block& data = blocks[*header.data_block];
        const size_t held = data.length - 2;  // less the flag and the checksum
        const basic_facts facts =
            read_basic_program(data.bytes + 1, std::min<size_t>(held, header.header->parameter2));
        for (const uint16_t address : facts.usr) {
            if (std::find(reading.usr.begin(), reading.usr.end(), address) == reading.usr.end()) {
                reading.usr.push_back(address);
            }
        }
        // Each LOAD finds the next CODE file whose name it asks for, as the
        // ROM would reading on.
        size_t next = data.index + 1;
        for (const basic_code_load& load : facts.code_loads) {
            for (; next < blocks.size(); ++next) {
                const tape_block& candidate = blocks[next];
                if (candidate.role != block_role::header || candidate.header->type != CODE_FILE) {
                    continue;
                }
                if (!load.name || basic_name_matches(*load.name, candidate.header->raw_name)) break;
            }
            if (next == blocks.size()) break;
            if (load.address) reading.code_addresses[next] = *load.address;
            ++next;
        }
    }
    return reading;
}

void add_basic_entries(const basic_reading& reading, loaded_program& program) {
    std::vector<uint16_t> addresses;
    for (const uint16_t address : reading.usr) {
        if (address >= FIRST_RAM) addresses.push_back(address);
    }
    for (const uint16_t address : addresses) {
        const std::string label =
            addresses.size() == 1 ? "basic_usr" : "basic_usr_" + hex16(address).substr(2);
        program.entries.push_back({address, label});
    }
}

// Bytes of a block to place at an address.
struct planned_load {
    const tape_block* data;
    uint32_t address;
    const uint8_t* bytes;
    size_t length;
    std::string name;  // the header's, for messages; empty without one
};

// The bytes a block without a header holds for its loader: the payload
// where the block has the ROM's flag and checksum (the XOR of all its bytes
// is zero), every byte otherwise.
planned_load raw_load(const tape_block& block, uint32_t address) {
    uint8_t check = 0;
    for (size_t i = 0; i < block.length; ++i) check ^= block.bytes[i];
    if (block.length >= 2 && check == 0)
        return {&block, address, block.bytes + 1, block.length - 2, ""};
    return {&block, address, block.bytes, block.length, ""};
}

// Where a CODE file loads: where the BASIC loader's LOAD ... CODE puts it,
// else at its header's address.
uint32_t code_address(const tape_block& header, const basic_reading& basic) {
    const auto found = basic.code_addresses.find(header.index);
    return found != basic.code_addresses.end() ? found->second : header.header->parameter1;
}

planned_load code_load(const tape_file& tape, const tape_block& header, uint32_t address) {
    const tape_block& data = tape.blocks()[*header.data_block];
    const uint16_t length = header.header->length;
    const size_t held = data.length - 2;
    if (held < length) {
        throw input_error(tape.file() + ": block " + std::to_string(data.index) + " holds " +
                          std::to_string(held) + " bytes where its header \"" +
                          header.header->name + "\" says " + std::to_string(length));
    }
    return {&data, address, data.bytes + 1, length, header.header->name};
}

planned_load chosen_load(const tape_file& tape, const tape_block_choice& choice,
                         const basic_reading& basic) {
    const std::vector<tape_block>& blocks = tape.blocks();
    const std::string where = tape.file() + ": block " + std::to_string(choice.block);
    if (choice.block >= blocks.size()) {
        throw input_error(where + " does not exist: the tape has blocks 0-" +
                          std::to_string(blocks.size() - 1) + " (see --list-blocks)");
    }
    const tape_block& block = blocks[choice.block];
    const tape_block* header = header_of(block, blocks);
    if (choice.address) {
        if (header) {
            if (!header->data_block) {
                throw input_error(where + ": the header \"" + header->header->name +
                                  "\" has no data block after it");
            }
            planned_load load = code_load(tape, *header, *choice.address);
            if (header->header->type != CODE_FILE) {
                // A program or an array, as bytes: all of them.
                const tape_block& data = blocks[*header->data_block];
                load.length = data.length - 2;
            }
            return load;
        }
        if (!block.bytes || block.length == 0) {
            throw input_error(where + " (" + type_text(block, blocks) + ") holds no bytes to load");
        }
        return raw_load(block, *choice.address);
    }
    if (!header) {
        throw input_error(where + " (" + type_text(block, blocks) +
                          ") has no header to give its address: --tape-block " +
                          std::to_string(choice.block) + "@ADDR loads it at ADDR");
    }
    if (header->header->type != CODE_FILE) {
        const uint8_t type = header->header->type;
        const std::string kind = type < CODE_FILE ? FILE_TYPES[type] : "file";
        throw input_error(where + " belongs to the " + kind + " \"" + header->header->name +
                          "\": only CODE files are loaded (--tape-block " +
                          std::to_string(choice.block) + "@ADDR loads its bytes at ADDR)");
    }
    if (!header->data_block) {
        throw input_error(where + ": the CODE header \"" + header->header->name +
                          "\" has no data block after it");
    }
    return code_load(tape, *header, code_address(*header, basic));
}

std::vector<planned_load> planned_loads(const tape_file& tape, const input_request& request,
                                        const basic_reading& basic) {
    std::vector<planned_load> loads;
    if (request.tape_blocks.empty()) {
        for (const tape_block& block : tape.blocks()) {
            if (block.role == block_role::header && block.header->type == CODE_FILE &&
                block.data_block) {
                loads.push_back(code_load(tape, block, code_address(block, basic)));
            }
        }
        if (loads.empty()) {
            throw input_error(tape.file() +
                              ": the tape holds no CODE file with a standard header (see "
                              "--list-blocks; --load runs the tape's own loaders, "
                              "--tape-block N@ADDR loads a block at ADDR)");
        }
        return loads;
    }
    for (const tape_block_choice& choice : request.tape_blocks) {
        const planned_load load = chosen_load(tape, choice, basic);
        // A header and its data block, both named, load once.
        const bool listed = std::any_of(loads.begin(), loads.end(),
                                        [&](const planned_load& l) { return l.data == load.data; });
        if (!listed) loads.push_back(load);
    }
    return loads;
}

// every_file: the tape's CODE files are loaded all, not chosen.
void place(const planned_load& load, const std::string& file, bool every_file,
           memory_image& image) {
    if (load.length == 0) return;
    const std::string where = file + ": block " + std::to_string(load.data->index);
    try {
        image.load(load.address, load.bytes, load.length, file, where);
    } catch (const input_error& e) {
        // Tapes that load several files at one address hold several programs
        // or levels: the user picks which.
        if (!every_file) throw;
        throw input_error(std::string(e.what()) +
                          "; choose the blocks with --tape-block (see --list-blocks)");
    }
}

// Why a block that carries bytes was left out of a reading: empty where it
// was loaded; the same for a header and its data.
std::vector<std::string> reasons_left_out(const tape_file& tape, const std::vector<bool>& loaded,
                                          bool chosen) {
    const std::vector<tape_block>& blocks = tape.blocks();
    std::vector<std::string> why(blocks.size());
    for (const tape_block& block : blocks) {
        const tape_block* header = header_of(block, blocks);
        if (loaded[block.index] || (!header && !carries_data(block))) continue;
        if (header && header->data_block && loaded[*header->data_block]) continue;
        std::string& reason = why[block.index];
        reason = tape_block_subject(tape, block.index);
        if (header && !header->data_block) {
            reason += " without its data";
        } else if (chosen) {
            reason += ", not chosen";
        } else if (header) {
            if (header->header->type != PROGRAM_FILE) reason += ", not a CODE file";
        } else if (block.role == block_role::data) {
            reason += ": --tape-block " + std::to_string(block.index) + "@ADDR";
        } else {
            reason += ": --load, or --tape-block " + std::to_string(block.index) + "@ADDR";
        }
    }
    return why;
}

}  // namespace

std::string tape_block_subject(const tape_file& tape, size_t index) {
    const std::vector<tape_block>& blocks = tape.blocks();
    const tape_block& block = blocks[index];
    const tape_block* header = header_of(block, blocks);
    if (!header) return type_text(block, blocks);
    const uint8_t type = header->header->type;
    const std::string kind = type == PROGRAM_FILE ? "BASIC"
                             : type == CODE_FILE  ? "CODE"
                             : type < CODE_FILE   ? FILE_TYPES[type]
                                                  : "file of type " + std::to_string(type);
    return kind + " \"" + header->header->name + "\"";
}

std::string blocks_not_loaded(const std::string& file, const std::vector<std::string>& why) {
    constexpr size_t SHOWN_RUNS = 3;
    struct run {
        size_t first, last;
        std::string why;
    };
    std::vector<run> runs;
    for (size_t i = 0; i < why.size(); ++i) {
        if (why[i].empty()) continue;
        if (!runs.empty() && runs.back().why == why[i] && runs.back().last + 1 == i) {
            runs.back().last = i;
        } else {
            runs.push_back({i, i, why[i]});
        }
    }
    if (runs.empty()) return "";
    std::string text = file + ": not loaded: ";
    for (size_t r = 0; r < runs.size() && r < SHOWN_RUNS; ++r) {
        const run& each = runs[r];
        text += (r == 0 ? "" : ", ") + std::string(each.first == each.last ? "block " : "blocks ") +
                std::to_string(each.first) +
                (each.first == each.last ? "" : "-" + std::to_string(each.last)) + " (" + each.why +
                ")";
    }
    if (runs.size() > SHOWN_RUNS) {
        text += ", and " + std::to_string(runs.size() - SHOWN_RUNS) + " more (see --list-blocks)";
    }
    return text;
}

void load_tape(std::string_view content, const input_request& request, loaded_program& program) {
    const tape_file tape(content, request.file);
    const basic_reading basic = read_basic(tape);
    add_basic_entries(basic, program);
    // What a Spectrum tape loads runs on a Spectrum: the 48K, unless the
    // tape says it needs a 128K or --machine chooses another.
    program.machine = tape.wants_128k() ? machine_kind::spectrum128 : machine_kind::spectrum48;
    if (request.run_tapes) {
        program.tape = tape_to_run{request.file, std::string(content)};
        return;
    }
    ++program.tapes_read;
    std::vector<bool> loaded(tape.blocks().size(), false);
    for (const planned_load& load : planned_loads(tape, request, basic)) {
        place(load, request.file, request.tape_blocks.empty(), program.image);
        loaded[load.data->index] = true;
        if (load.data->header_block) loaded[*load.data->header_block] = true;
    }
    const std::string note = blocks_not_loaded(
        request.file, reasons_left_out(tape, loaded, !request.tape_blocks.empty()));
    if (!note.empty()) program.notes.push_back(note);
}

std::string list_tape_blocks(std::string_view content, const std::string& file) {
    const tape_file tape(content, file);
    const std::vector<tape_block>& blocks = tape.blocks();
    std::string out = "block  type                    name          start   length\n";
    for (const tape_block& block : blocks) {
        std::string name, start, length;
        if (const tape_block* header = header_of(block, blocks)) {
            name = "\"" + header->header->name + "\"";
            const uint16_t parameter = header->header->parameter1;
            if (header->header->type == CODE_FILE) start = hex16(parameter);
            if (header->header->type == PROGRAM_FILE && parameter < NO_AUTO_START) {
                start = "line " + std::to_string(parameter);
            }
        }
        if (block.role == block_role::header) length = std::to_string(block.header->length);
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
