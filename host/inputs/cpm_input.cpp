// SPDX-License-Identifier: MIT
#include "inputs/cpm_input.h"

#include "errors.h"

namespace dir80_host {

namespace {

constexpr uint16_t TPA_START = 0x0100;
constexpr uint16_t BDOS_ENTRY = 0x0005;

}  // namespace

void load_cpm_program(std::string_view content, const input_request& request,
                      loaded_program& program) {
    if (content.empty()) throw input_error(request.file + ": the file is empty");
    if (content.size() > CPM_PROGRAM_LIMIT) {
        throw input_error(request.file + ": " + std::to_string(content.size()) +
                          " bytes is too large for a CP/M program, which holds at most " +
                          std::to_string(CPM_PROGRAM_LIMIT) + " (0x0100-0xffff)");
    }
    program.image.load(TPA_START, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                       request.file, request.file);
    program.entries.push_back({TPA_START, ""});
    program.labels.push_back({BDOS_ENTRY, "bdos"});
    program.system = program_system::cpm;
}

}  // namespace dir80_host
