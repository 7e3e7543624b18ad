// SPDX-License-Identifier: MIT
#include "inputs/input_registry.h"

#include <algorithm>
#include <iterator>

#include "errors.h"
#include "image/numbers.h"
#include "inputs/binary_input.h"
#include "inputs/bload_input.h"
#include "inputs/cpm_input.h"
#include "inputs/file_reading.h"
#include "inputs/intel_hex.h"
#include "inputs/msx_input.h"
#include "inputs/sms_input.h"
#include "inputs/snapshot_input.h"
#include "inputs/zx_library.h"
#include "inputs/tape_input.h"
#include "warnings.h"

namespace dir80_host {

namespace {

// One row per format: its --format word, the names that choose it, what its
// content must show for the name to count, why it takes no origin (or
// nothing when it does), and its loader. A new format is a file of its own
// and a row here.
struct format_row {
    input_format format;
    const char* word;
    std::vector<std::string_view> extensions;
    bool (*content_fits)(std::string_view content, const std::string& file);
    const char* own_addresses;
    void (*load)(std::string_view content, const input_request& request, loaded_program& program);
    // The most bytes an input of this format may hold.
    read_limit limit = ANY_FILE_LIMIT;
};

constexpr read_limit BINARY_LIMIT = {memory_image::SIZE,
                                     "a binary input fills at most the 64 KiB address space"};

void load_hex_records(std::string_view content, const input_request& request,
                      loaded_program& program) {
    if (const auto start = load_intel_hex(content, request.file, program.image)) {
        program.entries.push_back({*start, "hex_start"});
    }
}

void load_raw_bytes(std::string_view content, const input_request& request,
                    loaded_program& program) {
    load_binary(content, request.origin, request.file, program.image);
}

bool any_content(std::string_view, const std::string&) { return true; }

bool msx_content(std::string_view content, const std::string&) {
    return looks_like_msx_cartridge(content);
}

bool bload_content(std::string_view content, const std::string&) {
    return looks_like_bload_file(content);
}

std::string lower_extension(const std::string& file);

bool starts_with(std::string_view content, std::string_view signature) {
    return content.substr(0, signature.size()) == signature;
}

// libspectrum guesses from sizes and bytes too, and would take some raw
// binaries for snapshots; its answer counts for the names of its formats and
// for files that carry a format's signature.
bool spectrum_class_fits(std::string_view content, const std::string& file,
                         libspectrum_class_t wanted,
                         const std::vector<std::string_view>& extensions,
                         const std::vector<std::string_view>& signatures) {
    const std::string extension = lower_extension(file);
    const bool named =
        std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    const bool signed_file =
        std::any_of(signatures.begin(), signatures.end(),
                    [&](std::string_view s) { return starts_with(content, s); });
    return (named || signed_file) && spectrum_file_class(content, file) == wanted;
}

bool snapshot_content(std::string_view content, const std::string& file) {
    return spectrum_class_fits(content, file, LIBSPECTRUM_CLASS_SNAPSHOT,
                               {"sna", "z80", "szx", "slt"}, {"ZXST"});
}

bool tape_content(std::string_view content, const std::string& file) {
    return spectrum_class_fits(content, file, LIBSPECTRUM_CLASS_TAPE, {"tap", "tzx"},
                               {"ZXTape!\x1a"});
}

// In the order they are tried; binary takes what the others leave.
const std::vector<format_row>& formats() {
    static const std::vector<format_row> rows = {
        {input_format::intel_hex,
         "ihex",
         {"hex", "ihx", "ihex", "ihe"},
         any_content,
         "Intel HEX records carry their own addresses",
         load_hex_records},
        {input_format::cpm,
         "cpm",
         {"com"},
         any_content,
         "a CP/M program loads at 0x0100",
         load_cpm_program},
        {input_format::msx,
         "msx",
         {"rom", "mx1", "mx2"},
         msx_content,
         "an MSX cartridge loads where its header says",
         load_msx_cartridge},
        {input_format::sms,
         "sms",
         {"sms", "gg"},
         any_content,
         "a Master System cartridge loads at 0x0000",
         load_sms_cartridge},
        {input_format::bload,
         "bload",
         {"bin"},
         bload_content,
         "a BLOAD file loads where its header says",
         load_bload_file},
        {input_format::snapshot,
         "snapshot",
         {},
         snapshot_content,
         "a snapshot holds its own addresses",
         load_snapshot},
        {input_format::tape,
         "tape",
         {},
         tape_content,
         "a tape's headers give their own addresses",
         load_tape},
        {input_format::binary, "binary", {}, any_content, nullptr, load_raw_bytes, BINARY_LIMIT},
    };
    return rows;
}

const format_row& row_of(input_format format) {
    const auto& rows = formats();
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const format_row& row) { return row.format == format; });
}

std::string lower_extension(const std::string& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || file.find_first_of("/\\", dot) != std::string::npos) return {};
    std::string extension = file.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

struct read_input {
    std::string content;
    const format_row* row;
};

// Standard input has no name to go by: Intel HEX, a snapshot or a tape show
// in the content; binary must be asked for, by --format or an origin.
input_format format_of_standard_input(std::string_view content, bool origin_given) {
    if (looks_like_intel_hex(content)) return input_format::intel_hex;
    const input_format by_content = format_for("", content);
    if (by_content != input_format::binary || origin_given) return by_content;
    throw usage_error(
        "standard input: its format does not show; give --format, or --origin to read it as "
        "binary");
}

read_input read_and_identify(const input_source& input, const input_options& options) {
    const std::string name = display_name(input.file);
    const bool automatic = options.format == input_format::automatic;
    // The format's own limit when it is known; otherwise the largest, and
    // the format's once the content has told it.
    std::string content =
        read_file(input.file, automatic ? ANY_FILE_LIMIT : row_of(options.format).limit);
    input_format format = options.format;
    if (automatic) {
        format = input.file == STANDARD_INPUT
                     ? format_of_standard_input(content, input.origin || options.origin_given)
                     : format_for(input.file, content);
    }
    const format_row& row = row_of(format);
    if (content.size() > row.limit.bytes && format != input_format::binary) {
        throw input_error(name + ": holds " + std::to_string(content.size()) +
                          " bytes, more than " + std::to_string(row.limit.bytes) + "; " +
                          std::string(row.limit.why));
    }
    if (automatic && format == input_format::binary && starts_with(content, "RZX!")) {
        throw usage_error(name + ": an input recording (RZX): --rzx " + name +
                          " plays it back from the snapshot it holds");
    }
    if (automatic && format == input_format::binary && looks_like_intel_hex(content)) {
        warn(name +
             ": the content looks like Intel HEX records, but the name makes it binary; "
             "give --format ihex to read the records");
    }
    if (!row.own_addresses || !input.origin) return {std::move(content), &row};
    throw usage_error(name + ": an origin applies only to binary input; " + row.own_addresses);
}

void load_rom(const std::string& file, memory_image& image) {
    constexpr size_t ROM_SIZE = 0x4000;
    const std::string content =
        read_file(file, {ROM_SIZE, "a ROM for 0x0000-0x3fff holds 1 to 16384 bytes"});
    if (content.empty() || content.size() > ROM_SIZE) {
        throw input_error(file +
                          ": a ROM for 0x0000-0x3fff holds 1 to 16384 bytes; this one holds " +
                          std::to_string(content.size()));
    }
    image.load(0, reinterpret_cast<const uint8_t*>(content.data()), content.size(), file, file);
}

}  // namespace

input_source parse_input_argument(const std::string& argument) {
    const size_t at = argument.rfind('@');
    if (at == std::string::npos || at == 0) return {argument, std::nullopt};
    const std::optional<uint32_t> origin = parse_number(std::string_view(argument).substr(at + 1));
    if (!origin) return {argument, std::nullopt};
    return {argument.substr(0, at), origin};
}

std::vector<std::string> format_words() {
    std::vector<std::string> words = {"auto"};
    for (const format_row& row : formats()) words.emplace_back(row.word);
    return words;
}

std::optional<input_format> format_of_word(std::string_view word) {
    if (word == "auto") return input_format::automatic;
    for (const format_row& row : formats()) {
        if (word == row.word) return row.format;
    }
    return std::nullopt;
}

input_format format_for(const std::string& file, std::string_view content) {
    const std::string extension = lower_extension(file);
    for (const format_row& row : formats()) {
        const bool named = row.extensions.empty() ||
                           std::find(row.extensions.begin(), row.extensions.end(), extension) !=
                               row.extensions.end();
        if (named && row.content_fits(content, file)) return row.format;
    }
    return input_format::binary;
}

input_format load_input(const input_source& input, const input_options& options,
                        loaded_program& program) {
    const read_input read = read_and_identify(input, options);
    input_request request;
    request.file = display_name(input.file);
    request.origin = input.origin.value_or(options.origin);
    request.page = options.page;
    request.tape_blocks = options.tape_blocks;
    request.mapper = options.mapper;
    request.one_bank = options.one_bank;
    request.run_tapes = options.run_tapes;
    read.row->load(read.content, request, program);
    return read.row->format;
}

loaded_program load_inputs(const std::vector<input_source>& inputs, const input_options& options) {
    loaded_program program;
    if (!options.rom_file.empty()) load_rom(options.rom_file, program.image);
    bool snapshot = false, tape = false, msx = false;
    size_t tapes_to_run = 0;
    for (const input_source& input : inputs) {
        if (program.banked) {
            throw usage_error("a program with banks is one input (with --rom at most): " +
                              display_name(inputs.front().file) + " and " + display_name(input.file));
        }
        const input_format format = load_input(input, options, program);
        snapshot = snapshot || format == input_format::snapshot;
        tape = tape || format == input_format::tape;
        msx = msx || format == input_format::msx;
        if (format == input_format::tape && options.run_tapes) ++tapes_to_run;
    }
    if (options.mapper && !msx) {
        throw usage_error("--mapper applies to MSX cartridges, and no input is one");
    }
    if (options.page && !snapshot && !program.tape) {
        throw usage_error(
            "--page applies to 128K snapshots and tapes loaded on the 128K, and no "
            "input is either");
    }
    if (options.run_tapes && tapes_to_run > 1) {
        throw usage_error("one tape at a time loads through the machine; --no-load reads several");
    }
    if (!options.tape_blocks.empty() && !tape) {
        throw usage_error("--tape-block applies to tapes, and no input is a tape");
    }
    return program;
}

std::string list_blocks(const std::vector<input_source>& inputs, const input_options& options) {
    std::string out;
    bool any = false;
    for (const input_source& input : inputs) {
        const read_input read = read_and_identify(input, options);
        if (read.row->format != input_format::tape) continue;
        if (inputs.size() > 1) out += (any ? "\n" : "") + input.file + ":\n";
        out += list_tape_blocks(read.content, input.file);
        any = true;
    }
    if (!any) throw usage_error("--list-blocks lists the blocks of tapes, and no input is a tape");
    return out;
}

}  // namespace dir80_host
