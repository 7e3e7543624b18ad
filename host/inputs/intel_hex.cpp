// SPDX-License-Identifier: MIT
#include "inputs/intel_hex.h"

#include <cstdint>
#include <vector>

#include "errors.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {


enum record_type : uint8_t {
    DATA = 0x00,
    END_OF_FILE = 0x01,
    EXTENDED_SEGMENT_ADDRESS = 0x02,
    START_SEGMENT_ADDRESS = 0x03,
    EXTENDED_LINEAR_ADDRESS = 0x04,
    START_LINEAR_ADDRESS = 0x05,
};

// Count, two address bytes, type and checksum.
constexpr size_t RECORD_OVERHEAD = 5;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hex8(unsigned value) {
    std::string text = "0x";
    append_hex2(text, value);
    return text;
}

std::string_view trim_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

class record_reader {
public:
    record_reader(const std::string& file, memory_image& image, const hex_bounds* bounds)
        : file_(file), image_(image), bounds_(bounds) {}

    // Returns false once the end-of-file record is read.
    bool read(std::string_view line, size_t line_number) {
        where_ = file_ + ":" + std::to_string(line_number);
        const std::vector<uint8_t> bytes = decode(line);
        const uint8_t count = bytes[0];
        const uint32_t offset = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t type = bytes[3];
        const uint8_t* data = bytes.data() + 4;
        if (bytes.size() != count + RECORD_OVERHEAD) {
            fail("the record's byte count " + hex8(count) + " does not match its " +
                 std::to_string(bytes.size() - RECORD_OVERHEAD) + " data bytes");
        }
        unsigned sum = 0;
        for (uint8_t b : bytes) sum += b;
        if ((sum & 0xff) != 0) {
            const unsigned expected = (bytes.back() - sum) & 0xff;
            fail("bad checksum " + hex8(bytes.back()) + " (expected " + hex8(expected) + ")");
        }

        switch (type) {
            case DATA:
                if (bounds_ && count > 0 &&
                    (base_ + offset < bounds_->first || base_ + offset + count - 1 > bounds_->last)) {
                    fail("the record loads " + hex16(base_ + offset) + "-" +
                         hex16(base_ + offset + count - 1) + ", outside " + bounds_->place + " " +
                         hex16(bounds_->first) + "-" + hex16(bounds_->last));
                }
                image_.load(base_ + offset, data, count, file_, where_);
                return true;
            case END_OF_FILE:
                if (count != 0) fail("the end-of-file record carries data");
                return false;
            case EXTENDED_SEGMENT_ADDRESS:
                base_ = extended_base(count, data, 4, "extended segment address");
                return true;
            case EXTENDED_LINEAR_ADDRESS:
                base_ = extended_base(count, data, 16, "extended linear address");
                return true;
            case START_SEGMENT_ADDRESS:
            case START_LINEAR_ADDRESS:
                if (count != 4) fail("a start address record must hold 4 bytes");
                take_start(type, data);
                return true;
            default:
                fail("unknown record type " + hex8(type));
        }
    }

    std::optional<uint16_t> start() const { return start_; }

private:
    // A segment record holds CS and IP, the address CS * 16 + IP; a linear
    // one the address itself. Both must name an address of 64 KiB.
    void take_start(uint8_t type, const uint8_t* data) {
        const uint32_t high = static_cast<uint32_t>(data[0] << 8 | data[1]);
        const uint32_t low = static_cast<uint32_t>(data[2] << 8 | data[3]);
        const uint32_t address = type == START_SEGMENT_ADDRESS ? high * 16 + low : high << 16 | low;
        if (address >= memory_image::SIZE) {
            fail("the start address " + hex16(address) + " lies outside the 64 KiB address space");
        }
        if (start_ && *start_ != address) {
            fail("a second start address " + hex16(address) + " differs from " + hex16(*start_) +
                 " at " + start_where_);
        }
        start_ = static_cast<uint16_t>(address);
        start_where_ = where_;
    }

    [[noreturn]] void fail(const std::string& message) const {
        throw input_error(where_ + ": " + message);
    }

    // The record's bytes, count through checksum.
    std::vector<uint8_t> decode(std::string_view line) const {
        if (line.front() != ':') fail("not an Intel HEX record (it must start with ':')");
        const std::string_view digits = line.substr(1);
        if (digits.size() % 2 != 0) fail("odd number of hexadecimal digits in the record");
        std::vector<uint8_t> bytes;
        bytes.reserve(digits.size() / 2);
        for (size_t i = 0; i < digits.size(); i += 2) {
            const int high = hex_digit(digits[i]);
            const int low = hex_digit(digits[i + 1]);
            if (high < 0 || low < 0)
                fail("the record holds a character that is no hexadecimal digit");
            bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        if (bytes.size() < RECORD_OVERHEAD) fail("the record is too short");
        return bytes;
    }

    // The base address that an extended address record sets: its 16-bit value
    // shifted left, which must leave the data inside 64 KiB.
    uint32_t extended_base(uint8_t count, const uint8_t* data, unsigned shift,
                           const std::string& kind) const {
        if (count != 2) fail("an " + kind + " record must hold 2 bytes");
        const uint32_t value = static_cast<uint32_t>(data[0] << 8 | data[1]);
        const uint64_t base = static_cast<uint64_t>(value) << shift;
        if (base >= memory_image::SIZE) {
            fail(kind + " " + hex16(value) + " lies outside the 64 KiB address space");
        }
        return static_cast<uint32_t>(base);
    }

    const std::string& file_;
    memory_image& image_;
    const hex_bounds* bounds_;
    std::string where_;
    uint32_t base_ = 0;
    std::optional<uint16_t> start_;
    std::string start_where_;
};

}  // namespace

bool looks_like_intel_hex(std::string_view content) {
    while (!content.empty() && (content.front() == '\n' || content.front() == '\r')) {
        content.remove_prefix(1);
    }
    const std::string_view line = trim_line_end(content.substr(0, content.find('\n')));
    if (line.size() < 1 + 2 * RECORD_OVERHEAD || line.front() != ':' || line.size() % 2 == 0) {
        return false;
    }
    unsigned sum = 0, count = 0;
    for (size_t i = 1; i < line.size(); i += 2) {
        const int high = hex_digit(line[i]);
        const int low = hex_digit(line[i + 1]);
        if (high < 0 || low < 0) return false;
        const auto byte = static_cast<unsigned>(high << 4 | low);
        if (i == 1) count = byte;
        sum += byte;
    }
    return (line.size() - 1) / 2 == count + RECORD_OVERHEAD && (sum & 0xff) == 0;
}

std::optional<uint16_t> load_intel_hex(std::string_view text, const std::string& file,
                                       memory_image& image, const hex_bounds* bounds) {
    record_reader reader(file, image, bounds);
    size_t line_number = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        const std::string_view line = trim_line_end(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        if (line.empty()) continue;
        if (!reader.read(line, line_number)) return reader.start();
    }
    throw input_error(file + ": no end-of-file record (the file may be cut short)");
}

}  // namespace dir80_host
