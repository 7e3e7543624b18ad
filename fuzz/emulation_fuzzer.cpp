// SPDX-License-Identifier: MIT
// libFuzzer target for the emulator: any bytes, run as a program on any of
// the machines, end within the T-states allowed (give or take the last
// instruction and an interrupt), and what the runs report lies in the
// image. A run that does not end, or a finding outside the image, aborts.
//
// Input: the machine (byte 0, modulo 4: plain, Spectrum 48K and 128K, MSX),
// flags (byte 1: bit 0 a CP/M program, bit 1 interrupts on at the start,
// bits 2-4 the 128K's paging, bit 5 the first half of the image read-only,
// whose bytes no run may change, bit 6 on the MSX the image a cartridge,
// bit 7 on the plain machine an MSX program whose SYNCHR takes a byte),
// the origin (bytes 2-3) and the entry's offset from it (byte 4), then the
// image's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "emulation/program_emulation.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace dir80_host;

constexpr uint64_t LIMIT = 100000;
// The longest instruction takes 23 T-states and an interrupt 19 more.
constexpr uint64_t OVERRUN = 64;

[[noreturn]] void broken(const char* what, unsigned value = 0) {
    std::fprintf(stderr, "emulation: %s 0x%04x\n", what, value);
    std::abort();
}

void check_within(const memory_image& image, const std::vector<uint16_t>& addresses,
                  const char* what) {
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (!image.loaded(addresses[i])) broken(what, addresses[i]);
        if (i > 0 && addresses[i - 1] >= addresses[i]) broken("addresses out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_fuzz::fuzz_input input(data, size);
    const uint8_t kind = input.u8_or(0);
    const uint8_t flags = input.u8_or(0);
    const uint16_t origin = input.u16_or(0x8000);
    const uint8_t offset = input.u8_or(0);
    const std::string bytes = input.bytes(memory_image::SIZE - origin);
    if (bytes.empty()) return 0;
    memory_image image;
    image.load(origin, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "fuzz.bin",
               "fuzz.bin");

    emulation_request request;
    constexpr machine_kind KINDS[] = {machine_kind::plain, machine_kind::spectrum48,
                                      machine_kind::spectrum128, machine_kind::msx};
    request.setup.kind = KINDS[kind % 4];
    if (request.setup.kind == machine_kind::msx && (flags & 0x40u) != 0) {
        request.setup.cartridge =
            address_range{origin, static_cast<uint32_t>(origin + bytes.size() - 1)};
    }
    if (request.setup.kind == machine_kind::plain && (flags & 0x80u) != 0) {
        request.setup.msx_program = true;
        inline_rule synchr{0x0008, inline_kind::count};
        synchr.count = 1;
        if (!image.loaded(0x0008)) request.stub_rules = {synchr};
    }
    request.setup.cpm_program = (flags & 1u) != 0;
    request.setup.paging = static_cast<uint8_t>(flags >> 2 & 7u);
    const bool read_only = (flags & 0x20u) != 0;
    const auto read_only_last = static_cast<uint16_t>(origin + (bytes.size() - 1) / 2);
    if (read_only) request.setup.read_only = {{origin, read_only_last}};
    request.tstates = LIMIT;
    const auto entry = static_cast<uint16_t>(origin + offset % bytes.size());
    request.entries = {entry};
    cpu_registers registers;
    registers.pc = entry;
    registers.iff1 = registers.iff2 = (flags & 2u) != 0;
    registers.interrupt_mode = 1;
    request.registers = registers;

    std::ostringstream messages;
    const emulation_findings findings = emulate_program(image, request, messages);
    if (findings.runs != 1) broken("runs", static_cast<unsigned>(findings.runs));
    check_within(image, findings.executed, "executed outside the image:");
    check_within(image, findings.modified, "modified outside the image:");
    check_within(image, findings.rewritten, "rewritten outside the image:");
    for (const uint16_t address : findings.modified) {
        if (read_only && address >= origin && address <= read_only_last) {
            broken("wrote to read-only memory at", address);
        }
    }
    const std::string text = messages.str();
    const size_t at = text.find(" T-states; ");
    if (at == std::string::npos) broken("no report of the run");
    const size_t from = text.rfind(", ", at);
    const uint64_t spent = std::stoull(text.substr(from + 2, at - from - 2));
    if (spent > LIMIT + OVERRUN) broken("ran past its T-states", static_cast<unsigned>(spent));
    return 0;
}
