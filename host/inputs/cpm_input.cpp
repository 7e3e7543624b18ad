// SPDX-License-Identifier: MIT
#include "inputs/cpm_input.h"

#include "errors.h"
#include "inputs/intel_hex.h"

namespace dir80_host {

namespace {

constexpr uint16_t TPA_START = 0x0100;
constexpr uint16_t TPA_LAST = 0xfeff;
constexpr uint16_t BDOS_ENTRY = 0x0005;

void name_bdos(loaded_program& program) {
    program.labels.push_back({BDOS_ENTRY, "bdos"});
    program.system = program_system::cpm;
}

// A program assembled or compiled as Intel HEX records (sdcc's .ihx), loaded
// where its records say, inside the area a CP/M program runs in.
void load_cpm_records(std::string_view content, const input_request& request,
                      loaded_program& program) {
    const hex_bounds area = {TPA_START, TPA_LAST, "the CP/M program area"};
    memory_image alone;
    load_intel_hex(content, request.file, alone, &area);
    if (alone.empty()) throw input_error(request.file + ": the Intel HEX records load no bytes");
    const std::optional<uint16_t> start =
        load_intel_hex(content, request.file, program.image, &area);
    program.entries.push_back({TPA_START, ""});
    if (start && *start != TPA_START) program.entries.push_back({*start, "hex_start"});
}

}  // namespace

void load_cpm_program(std::string_view content, const input_request& request,
                      loaded_program& program) {
    if (looks_like_intel_hex(content)) {
        load_cpm_records(content, request, program);
        name_bdos(program);
        return;
    }
    if (content.empty()) throw input_error(request.file + ": the file is empty");
    if (content.size() > CPM_PROGRAM_LIMIT) {
        throw input_error(request.file + ": " + std::to_string(content.size()) +
                          " bytes is too large for a CP/M program, which holds at most " +
                          std::to_string(CPM_PROGRAM_LIMIT) + " (0x0100-0xffff)");
    }
    program.image.load(TPA_START, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                       request.file, request.file);
    program.entries.push_back({TPA_START, ""});
    name_bdos(program);
}

}  // namespace dir80_host
