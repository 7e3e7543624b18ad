// SPDX-License-Identifier: MIT
#include "emulation/cpm_bdos.h"

namespace dir80_host {

namespace {

constexpr uint8_t END_OF_INPUT = 0x1a;  // CTRL-Z
constexpr uint8_t CARRIAGE_RETURN = 0x0d;
constexpr uint8_t LINE_FEED = 0x0a;
constexpr uint8_t DIRECTORY_FAILURE = 0xff;  // no such file, no room for one
constexpr uint8_t END_OF_DATA = 0x01;        // reading past the end, or an unwritten record
constexpr uint8_t NO_ROOM = 0x02;            // writing: no data block left

enum function : uint8_t {
    SYSTEM_RESET = 0,
    CONSOLE_INPUT = 1,
    CONSOLE_OUTPUT = 2,
    READER_INPUT = 3,
    DIRECT_CONSOLE = 6,
    GET_IO_BYTE = 7,
    PRINT_STRING = 9,
    READ_CONSOLE_BUFFER = 10,
    CONSOLE_STATUS = 11,
    VERSION = 12,
    OPEN_FILE = 15,
    CLOSE_FILE = 16,
    SEARCH_FIRST = 17,
    SEARCH_NEXT = 18,
    DELETE_FILE = 19,
    READ_SEQUENTIAL = 20,
    WRITE_SEQUENTIAL = 21,
    MAKE_FILE = 22,
    RENAME_FILE = 23,
    LOGIN_VECTOR = 24,
    USER_CODE = 32,
    READ_RANDOM = 33,
    WRITE_RANDOM = 34,
    FILE_SIZE = 35,
    WRITE_RANDOM_ZERO_FILL = 40,
};

}  // namespace

cpm_bdos::cpm_bdos(int cpm_version, std::string console_input)
    : version_(cpm_version), input_(std::move(console_input)) {}

void cpm_bdos::restart() {
    read_ = 0;
    output_.clear();
    user_ = 0;
}

uint8_t cpm_bdos::next_input() {
    if (read_ >= input_.size()) return END_OF_INPUT;
    return static_cast<uint8_t>(input_[read_++]);
}

// The value the function returns in HL; the BDOS returns it with A = L and
// B = H.
uint16_t cpm_bdos::answer(uint8_t function, call_registers& registers, machine& memory) {
    const uint16_t de = registers.de;
    switch (function) {
        case CONSOLE_INPUT: {
            const uint8_t c = next_input();
            if (c != END_OF_INPUT) output_ += static_cast<char>(c);  // echoed
            return c;
        }
        case CONSOLE_OUTPUT:
            output_ += static_cast<char>(registers.e());
            return 0;
        case READER_INPUT:
            return END_OF_INPUT;
        case DIRECT_CONSOLE:
            // 0xff asks for a character (or 0 for none), 0xfe and 0xfd (CP/M 3)
            // for the status and for a character; any other value is output.
            if (registers.e() == 0xff || registers.e() == 0xfd) return next_input();
            if (registers.e() == 0xfe) return 0xff;
            output_ += static_cast<char>(registers.e());
            return 0;
        case GET_IO_BYTE:
            return 0;
        case PRINT_STRING:
            for (uint32_t i = 0; i < 0x10000; ++i) {
                const uint8_t c = memory.read(static_cast<uint16_t>(de + i));
                if (c == '$') break;
                output_ += static_cast<char>(c);
            }
            return 0;
        case READ_CONSOLE_BUFFER: {
            // DE: the most characters, then the count and the characters read.
            const uint8_t most = memory.read(de);
            uint8_t count = 0;
            while (count < most) {
                const uint8_t c = next_input();
                if (c == CARRIAGE_RETURN || c == LINE_FEED) break;
                memory.write(static_cast<uint16_t>(de + 2 + count), c);
                ++count;
                if (c == END_OF_INPUT) break;
                output_ += static_cast<char>(c);
            }
            memory.write(static_cast<uint16_t>(de + 1), count);
            return 0;
        }
        case CONSOLE_STATUS:
            return 0xff;  // a character is there, the end of input at least
        case VERSION:
            return version_ >= 3 ? 0x0031 : 0x0022;
        case OPEN_FILE:
        case CLOSE_FILE:
        case SEARCH_FIRST:
        case SEARCH_NEXT:
        case DELETE_FILE:
        case MAKE_FILE:
        case RENAME_FILE:
        case FILE_SIZE:
            return DIRECTORY_FAILURE;
        case READ_SEQUENTIAL:
        case READ_RANDOM:
            return END_OF_DATA;
        case WRITE_SEQUENTIAL:
        case WRITE_RANDOM:
        case WRITE_RANDOM_ZERO_FILL:
            return NO_ROOM;
        case LOGIN_VECTOR:
            return 0x0001;  // drive A
        case USER_CODE:
            if (registers.e() == 0xff) return user_;
            user_ = registers.e() & 0x0f;
            return 0;
        default:
            // Drive selection, resets, the DMA address, attributes: done. CP/M 3 answers a
            // function it does not know with 0xffff.
            return version_ >= 3 && function > WRITE_RANDOM_ZERO_FILL && function < 128 ? 0xffff
                                                                                      : 0;
    }
}

call_result cpm_bdos::serve(call_registers& registers, machine& memory) {
    const uint8_t function = registers.c();
    if (function == SYSTEM_RESET) return call_result::ended_run;
    const uint16_t hl = answer(function, registers, memory);
    registers.hl = hl;
    registers.set_a(static_cast<uint8_t>(hl));
    registers.bc = static_cast<uint16_t>((hl & 0xff00) | (registers.bc & 0xff));
    registers.pc = pop_word(registers, memory);
    return call_result::returned;
}

}  // namespace dir80_host
