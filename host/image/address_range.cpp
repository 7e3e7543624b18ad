// SPDX-License-Identifier: MIT
#include "image/address_range.h"

#include "errors.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

void check_address(const char* flag, uint32_t value) {
    if (value >= memory_image::SIZE) {
        throw usage_error(std::string(flag) + " " + hex16(value) +
                          " lies outside the 64 KiB address space (0x0000-0xffff)");
    }
}

}  // namespace

address_range resolve_range(const range_request& request, const memory_image& image) {
    if (image.empty()) throw input_error("the inputs hold no bytes to list");
    address_range range{request.start.value_or(image.lowest()), image.highest()};
    check_address("--start", range.first);
    if (request.end) {
        check_address("--end", *request.end);
        if (*request.end < range.first) {
            throw usage_error("--end " + hex16(*request.end) + " lies before the start " +
                              hex16(range.first));
        }
        range.last = *request.end;
    } else if (request.length) {
        if (*request.length == 0) throw usage_error("--length 0 lists nothing");
        if (*request.length > memory_image::SIZE - range.first) {
            throw usage_error("--length " + std::to_string(*request.length) + " from " +
                              hex16(range.first) + " runs past 0xffff");
        }
        range.last = range.first + *request.length - 1;
    }
    if (!request.end && !request.length && range.first > image.highest()) {
        throw usage_error("--start " + hex16(range.first) + " lies after the loaded image (" +
                          hex16(image.lowest()) + "-" + hex16(image.highest()) + ")");
    }
    const std::optional<uint32_t> first_loaded = image.next_loaded(range.first);
    if (!first_loaded || *first_loaded > range.last) {
        throw usage_error("no loaded byte lies in " + hex16(range.first) + "-" + hex16(range.last) +
                          " (the inputs span " + hex16(image.lowest()) + "-" +
                          hex16(image.highest()) + ")");
    }
    return range;
}

}  // namespace dir80_host
