// SPDX-License-Identifier: MIT
// Compares what an assembler made of dir80's source with the loaded bytes of
// the inputs the source came from, and names the first address that differs
// and the source line that produced it.
//
//   compare_assembled padded|packed ASSEMBLER BINARY LISTING INPUT...
//
// padded: the binary runs from the lowest loaded address to the highest,
// gaps filled (pasmo). packed: the binary holds the loaded bytes one after
// the other (z80asm, which does not fill the gaps that org lines leave).
// LISTING is z80asm's list file of the same source, which tells which line
// produced which address. INPUTs are dir80's input arguments (FILE@ORIGIN).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image/memory_image.h"
#include "image/numbers.h"
#include "inputs/file_reading.h"
#include "inputs/input_registry.h"

namespace {

using namespace dir80_host;

struct listed_line {
    uint32_t address;
    int line_number;
    std::string text;
};

// The lines of z80asm's list file that produced bytes. A list line is the
// address in four hexadecimal digits, then the bytes after a blank (or a
// tab when there are none), then the source line after tabs.
std::vector<listed_line> lines_with_bytes(const std::string& listing) {
    std::vector<listed_line> lines;
    std::istringstream in(listing);
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) continue;
        ++line_number;
        if (line.size() < 5 || line[4] != ' ') continue;
        const auto address = parse_number("0x" + line.substr(0, 4));
        const size_t tab = line.find('\t');
        if (!address || tab == std::string::npos) continue;
        const size_t text = line.find_first_not_of('\t', tab);
        lines.push_back(
            {*address, line_number, text == std::string::npos ? "" : line.substr(text)});
    }
    return lines;
}

const listed_line* line_for(const std::vector<listed_line>& lines, uint32_t address) {
    const listed_line* found = nullptr;
    for (const listed_line& line : lines) {
        if (line.address <= address) found = &line;
    }
    return found;
}

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: compare_assembled padded|packed ASSEMBLER BINARY LISTING INPUT...\n";
        return 2;
    }
    const std::string layout = argv[1];
    const std::string assembler = argv[2];
    try {
        std::vector<input_source> inputs;
        for (int i = 5; i < argc; ++i) inputs.push_back(parse_input_argument(argv[i]));
        // A 128K snapshot as one image: its paged bank at 0xc000.
        input_options options;
        options.one_bank = true;
        const memory_image image = load_inputs(inputs, options).image;
        const std::string made = read_file(argv[3]);
        const std::vector<listed_line> lines = lines_with_bytes(read_file(argv[4]));

        size_t offset = 0;
        size_t compared = 0;
        for (uint32_t address = image.lowest(); address <= image.highest(); ++address) {
            if (layout == "padded") offset = address - image.lowest();
            if (!image.loaded(address)) continue;
            const unsigned expected = image.byte(address);
            const bool present = offset < made.size();
            const unsigned got = present ? static_cast<unsigned char>(made[offset]) : 0;
            if (!present || got != expected) {
                std::cerr << assembler << ": first difference at " << hex16(address)
                          << ": the input holds " << hex2(expected) << ", " << assembler
                          << (present ? " made " + hex2(got) : std::string(" made nothing"))
                          << '\n';
                if (const listed_line* line = line_for(lines, address)) {
                    std::cerr << "  source line " << line->line_number << ": " << line->text
                              << '\n';
                }
                return 1;
            }
            ++offset;
            ++compared;
        }
        if (offset != made.size()) {
            std::cerr << assembler << " made " << made.size() << " bytes, " << offset
                      << " were expected\n";
            return 1;
        }
        std::cout << assembler << ": " << compared << " bytes identical\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "compare_assembled: " << e.what() << '\n';
        return 2;
    }
}
