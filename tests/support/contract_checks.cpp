// SPDX-License-Identifier: MIT
#include "support/contract_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace test_support {

namespace {

// No instruction, not even a restart with the longest in-line parameter
// stream, comes near this; a failed call reads nothing beyond it.
constexpr uint32_t READ_SPAN_BOUND = 256;
// A reference query reads at most the prefix, two opcode bytes and an
// operand word at the instruction, and a word elsewhere.
constexpr size_t REFERENCE_READS_BOUND = 7;
constexpr uint32_t REFERENCE_SPAN = 5;

constexpr char CANT_READ_NOTE[] = " ... can't read";

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

uint16_t word_at(const std::array<uint8_t, 65536>& image, uint32_t address) {
    return static_cast<uint16_t>(image[address & 0xffff] | image[(address + 1) & 0xffff] << 8);
}

uint32_t distance(uint32_t from, uint32_t to) { return (to - from) & 0xffff; }

bool contains(const std::vector<uint16_t>& set, uint32_t address) {
    return std::find(set.begin(), set.end(), address) != set.end();
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string check_buffer_after_nul(const disassembly& d, size_t nul) {
    for (size_t i = nul + 1; i < LINE_BUFFER; ++i) {
        if (d.buffer[i] != d.canary)
            return "byte " + std::to_string(i) + " written after the NUL at " + std::to_string(nul);
    }
    return "";
}

std::string check_reads_of_success(const hostile_host& host, const disassembly& d,
                                   const std::string& line) {
    const uint32_t start = d.address & 0xffff;
    const uint32_t length = static_cast<uint32_t>(d.length);
    const std::vector<uint16_t> comments =
        comment_addresses(host.memory, static_cast<uint16_t>(start));
    const bool refused_parameter = line.size() >= sizeof CANT_READ_NOTE - 1 &&
                                   line.compare(line.size() - (sizeof CANT_READ_NOTE - 1),
                                                std::string::npos, CANT_READ_NOTE) == 0;
    std::vector<bool> read_ok(length, false);
    for (const hostile_host::read_record& r : d.reads) {
        const uint32_t at = distance(start, r.address);
        if (at < length) {
            if (r.granted) read_ok[at] = true;
            continue;
        }
        if (contains(comments, r.address)) continue;
        // A restart's parameter byte that the host refused ends the line
        // with a note and is not counted.
        if (at == length && !r.granted && refused_parameter) continue;
        return "read of " + hex(r.address) + " outside the " + std::to_string(length) +
               " bytes at " + hex(start) + " and their comment addresses";
    }
    for (uint32_t at = 0; at < length; ++at) {
        if (!read_ok[at])
            return "length " + std::to_string(length) + " counts " + hex((start + at) & 0xffff) +
                   ", which was never read";
    }
    return "";
}

std::string check_byte_column(const hostile_host& host, const disassembly& d,
                              const std::string& line) {
    const uint32_t start = d.address & 0xffff;
    const size_t shown = std::min<size_t>(static_cast<size_t>(d.length), 4);
    if (line.size() < 10 || line[0] != '@') return "no byte column in \"" + line + "\"";
    for (size_t i = 0; i < shown; ++i) {
        const char high = line[1 + 2 * i];
        const char low = line[2 + 2 * i];
        if (!is_hex_digit(high) || !is_hex_digit(low))
            return "byte column \"" + line.substr(0, 10) + "\" is not lower-case hexadecimal";
        // The bytes as the instruction's own reads fetched them, which are
        // the image's even when the host answers a second read differently.
        const unsigned byte = host.memory[(start + i) & 0xffff];
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02x", byte);
        if (high != expected[0] || low != expected[1])
            return "byte column \"" + line.substr(0, 10) + "\" shows other bytes";
    }
    for (size_t i = 1 + 2 * shown; i < 10; ++i) {
        if (line[i] != ' ') return "byte column \"" + line.substr(0, 10) + "\" is not padded";
    }
    return "";
}

std::string check_names(const disassembly& d, const std::string& line) {
    for (const std::string& name : d.names) {
        if (!name.empty() && name[0] == '$') continue;  // stands for no symbol
        const std::string shown = name.substr(0, CONTRACT_NAME_LIMIT);
        if (line.find(shown) == std::string::npos)
            return "the host's name of " + std::to_string(name.size()) +
                   " characters is missing from \"" + line + "\"";
        // A longer name must be cut. Its next character may stand in the
        // line anyway when it is one the module puts behind a name.
        if (name.size() > CONTRACT_NAME_LIMIT &&
            std::strchr("+})", name[CONTRACT_NAME_LIMIT]) == nullptr &&
            line.find(name.substr(0, CONTRACT_NAME_LIMIT + 1)) != std::string::npos)
            return "a name is printed with more than 198 characters";
    }
    return "";
}

}  // namespace

std::string disassembly::line() const {
    const void* nul = std::memchr(buffer.data(), '\0', buffer.size());
    const size_t size =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer.data()) : buffer.size();
    return std::string(buffer.data(), size);
}

disassembly disassemble_logged(hostile_host& host, uint32_t address, char canary) {
    disassembly d;
    d.address = address;
    d.canary = canary;
    d.buffer.fill(canary);
    host.begin_call();
    d.result = vodis_disassemble(address, &d.length, d.buffer.data());
    d.reads = host.reads;
    d.names = host.names_given;
    return d;
}

std::vector<uint16_t> comment_addresses(const std::array<uint8_t, 65536>& image, uint16_t start) {
    uint32_t at = start;
    uint8_t op = image[at];
    if (op == 0xdd || op == 0xfd) op = image[++at & 0xffff];
    if (op == 0x3a) return {word_at(image, at + 1)};
    uint32_t operand = at + 1;
    if (op == 0xed) {
        if ((image[(at + 1) & 0xffff] & 0xcf) != 0x4b) return {};
        operand = at + 2;
    } else if (op != 0x2a) {
        return {};
    }
    const uint16_t nn = word_at(image, operand);
    return {nn, static_cast<uint16_t>(nn + 1)};
}

std::string check_disassembly(const hostile_host& host, const disassembly& d, bool byte_column) {
    if (host.bad_address_seen) return "a callback was given an address above 0xffff";
    const uint32_t start = d.address & 0xffff;
    if (d.result == 0) {
        if (d.length != UNTOUCHED) return "a failure wrote the length";
        for (size_t i = LINE_LIMIT; i < LINE_BUFFER; ++i) {
            if (d.buffer[i] != d.canary) return "a failure wrote byte " + std::to_string(i);
        }
        const bool any_refused =
            std::any_of(d.reads.begin(), d.reads.end(),
                        [](const hostile_host::read_record& r) { return !r.granted; });
        if (!any_refused) return "a failure although the host refused no read";
        const std::vector<uint16_t> comments =
            comment_addresses(host.memory, static_cast<uint16_t>(start));
        for (const hostile_host::read_record& r : d.reads) {
            if (distance(start, r.address) >= READ_SPAN_BOUND && !contains(comments, r.address))
                return "a failed call read " + hex(r.address) + ", far from " + hex(start);
        }
        return "";
    }
    if (d.result != 1) return "result " + std::to_string(d.result);

    const void* nul = std::memchr(d.buffer.data(), '\0', d.buffer.size());
    if (!nul) return "the line has no NUL";
    const size_t nul_at = static_cast<size_t>(static_cast<const char*>(nul) - d.buffer.data());
    if (nul_at >= LINE_LIMIT) return "a line of " + std::to_string(nul_at) + " characters";
    std::string broken = check_buffer_after_nul(d, nul_at);
    if (!broken.empty()) return broken;
    if (d.length < 1 || d.length > 0xffff) return "length " + std::to_string(d.length);

    const std::string line = d.line();
    broken = check_reads_of_success(host, d, line);
    if (broken.empty() && byte_column) broken = check_byte_column(host, d, line);
    if (broken.empty()) broken = check_names(d, line);
    return broken;
}

std::string check_same_answer(const disassembly& first, const disassembly& second) {
    if (first.result != second.result) return "a repeated call changed the result";
    if (first.result == 1 && first.length != second.length)
        return "a repeated call changed the length";
    if (first.result == 1 && first.line() != second.line())
        return "a repeated call changed the line \"" + first.line() + "\" to \"" + second.line() +
               "\"";
    if (first.reads.size() != second.reads.size() ||
        !std::equal(first.reads.begin(), first.reads.end(), second.reads.begin(),
                    [](const hostile_host::read_record& a, const hostile_host::read_record& b) {
                        return a.address == b.address && a.granted == b.granted;
                    }))
        return "a repeated call read other addresses";
    return "";
}

reference query_logged(hostile_host& host, reference_entry entry, uint32_t address) {
    reference r;
    r.address = address;
    host.begin_call();
    r.result = entry(address, &r.target);
    r.reads = host.reads;
    return r;
}

std::string check_reference(const reference& r) {
    if (r.result == 0 && r.target != UNTOUCHED) return "a failed reference query wrote its target";
    if (r.result == 1 && (r.target < 0 || r.target > 0xffff))
        return "reference target " + std::to_string(r.target);
    if (r.result != 0 && r.result != 1) return "result " + std::to_string(r.result);
    if (r.reads.size() > REFERENCE_READS_BOUND) return "a reference query made too many reads";
    size_t elsewhere = 0;
    for (const hostile_host::read_record& r_read : r.reads) {
        if (distance(r.address & 0xffff, r_read.address) >= REFERENCE_SPAN) ++elsewhere;
    }
    if (elsewhere > 2) return "a reference query read more than a word away from the instruction";
    return "";
}

std::string check_same_answer(const reference& first, const reference& second) {
    if (first.result != second.result || first.target != second.target)
        return "a repeated reference query changed its answer";
    return "";
}

}  // namespace test_support
