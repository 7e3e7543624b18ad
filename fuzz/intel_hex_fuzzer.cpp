// SPDX-License-Identifier: MIT
// libFuzzer target: the input is the text of an Intel HEX file. The loader
// must either fill the image or throw input_error with a one-line message
// naming the file; any other exception escapes and is reported. An image it
// filled is written back as records and loaded again, which must give the
// same bytes at the same addresses.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/message_checks.h"
#include "image/memory_image.h"
#include "inputs/intel_hex.h"

namespace {

using dir80_host::memory_image;

void append_hex(std::string& out, unsigned byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    out += digits[(byte >> 4) & 0xf];
    out += digits[byte & 0xf];
}

void append_record(std::string& out, uint32_t address, const uint8_t* data, unsigned count) {
    unsigned sum = count + (address >> 8) + (address & 0xff);
    out += ':';
    append_hex(out, count);
    append_hex(out, (address >> 8) & 0xff);
    append_hex(out, address & 0xff);
    append_hex(out, 0);
    for (unsigned i = 0; i < count; ++i) {
        append_hex(out, data[i]);
        sum += data[i];
    }
    append_hex(out, (0x100 - (sum & 0xff)) & 0xff);
    out += '\n';
}

// Data records for every run of loaded bytes, then the end-of-file record.
std::string as_records(const memory_image& image) {
    std::string out;
    for (uint32_t address = 0; address < memory_image::SIZE;) {
        if (!image.loaded(address)) {
            ++address;
            continue;
        }
        uint8_t data[16];
        unsigned count = 0;
        const uint32_t first = address;
        while (count < sizeof data && address < memory_image::SIZE && image.loaded(address)) {
            data[count++] = image.byte(address++);
        }
        append_record(out, first, data, count);
    }
    return out + ":00000001FF\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    memory_image image;
    try {
        dir80_host::load_intel_hex(text, "fuzz.hex", image);
    } catch (const dir80_host::input_error& e) {
        dir80_fuzz::check_message(e.what(), "fuzz.hex");
        return 0;
    }
    memory_image again;
    dir80_host::load_intel_hex(as_records(image), "again.hex", again);
    for (uint32_t address = 0; address < memory_image::SIZE; ++address) {
        if (image.loaded(address) != again.loaded(address) ||
            (image.loaded(address) && image.byte(address) != again.byte(address))) {
            char where[16];
            std::snprintf(where, sizeof where, "0x%04x", address);
            dir80_fuzz::broken(std::string("the records written back differ at ") + where);
        }
    }
    return 0;
}
