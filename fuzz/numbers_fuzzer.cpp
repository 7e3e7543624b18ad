// SPDX-License-Identifier: MIT
// libFuzzer target for the numbers and ranges a user writes. The first byte
// picks what the rest is:
//
//   0 a number's text: parse_number agrees with the C library's reading of
//     the same form, and hex16 of its value reads back as that value;
//   1 an input argument FILE@ORIGIN: split only where the origin is a
//     number, and the parts make the argument again;
//   2 a range over an image: regions count:u8 then origin:u16 length:u16
//     each, then a request presence:u8 start:u16 end:u16 length:u32; the
//     range resolved lies in the address space, holds a loaded byte and
//     honours what was asked, or usage_error says why not.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/message_checks.h"
#include "image/address_range.h"
#include "image/memory_image.h"
#include "image/numbers.h"
#include "inputs/input_registry.h"

namespace {

using dir80_fuzz::broken;
using namespace dir80_host;

bool all_digits(std::string_view text, int base) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool decimal = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!decimal && !(base == 16 && hex)) return false;
    }
    return true;
}

// The same forms read with strtoull: 0x4000, $4000, 4000h, 16384.
std::optional<uint32_t> model_number(std::string_view text) {
    int base = 10;
    std::string_view digits = text;
    if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X") {
        base = 16;
        digits = text.substr(2);
    } else if (text.substr(0, 1) == "$") {
        base = 16;
        digits = text.substr(1);
    } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        base = 16;
        digits = text.substr(0, text.size() - 1);
    }
    if (!all_digits(digits, base)) return std::nullopt;
    const std::string copy(digits);
    errno = 0;
    const unsigned long long value = std::strtoull(copy.c_str(), nullptr, base);
    if (errno == ERANGE || value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

void check_number(std::string_view text) {
    const std::optional<uint32_t> value = parse_number(text);
    if (value != model_number(text))
        broken("parse_number disagrees on '" + std::string(text) + "'");
    if (value && parse_number(hex16(*value)) != value) broken("hex16 does not read back");
}

void check_argument(const std::string& argument) {
    const input_source source = parse_input_argument(argument);
    if (!source.origin) {
        if (source.file != argument) broken("an argument without origin was changed");
        return;
    }
    const std::string rest = argument.substr(source.file.size());
    if (source.file.empty() || rest.empty() || rest[0] != '@' ||
        parse_number(rest.substr(1)) != source.origin) {
        broken("the argument was split wrongly: '" + argument + "'");
    }
}

void check_range(dir80_fuzz::fuzz_input& in) {
    memory_image image;
    const unsigned regions = in.u8_or(0) % 5;
    for (unsigned i = 0; i < regions; ++i) {
        const uint32_t origin = in.u16_or(0);
        const uint32_t length = in.u16_or(1) % 0x2000 + 1u;
        const std::string bytes(length, '\x76');
        try {
            image.load(origin, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                       "fuzz.bin", "fuzz.bin");
        } catch (const input_error&) {
            // Past 0xffff or over an earlier region: the image stays as it was.
        }
    }
    range_request request;
    const uint8_t present = in.u8_or(0);
    const uint16_t start = in.u16_or(0);
    const uint16_t end = in.u16_or(0);
    uint32_t length = 0;
    in.u32(length);
    if (present & 1) request.start = (present & 8) ? start + 0x10000u : start;
    if (present & 2) request.end = (present & 16) ? end + 0x10000u : end;
    if (present & 4) request.length = length;

    address_range range{};
    try {
        range = resolve_range(request, image);
    } catch (const usage_error& e) {
        if (std::string_view(e.what()).find('\n') != std::string_view::npos)
            broken("a message of more than one line");
        return;
    } catch (const input_error&) {
        if (!image.empty()) broken("input_error for an image that holds bytes");
        return;
    }
    if (range.first > range.last || range.last > 0xffff) broken("the range is out of order");
    if (request.start && range.first != *request.start) broken("the range ignores --start");
    if (request.end && range.last != *request.end) broken("the range ignores --end");
    if (!request.end && request.length && range.last - range.first + 1 != *request.length)
        broken("the range ignores --length");
    const std::optional<uint32_t> loaded = image.next_loaded(range.first);
    if (!loaded || *loaded > range.last) broken("the range holds no loaded byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_fuzz::fuzz_input in(data, size);
    switch (in.u8_or(0) % 3) {
        case 0:
            check_number(in.rest());
            break;
        case 1:
            check_argument(in.rest());
            break;
        default:
            check_range(in);
            break;
    }
    return 0;
}
