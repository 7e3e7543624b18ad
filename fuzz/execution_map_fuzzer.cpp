// SPDX-License-Identifier: MIT
// libFuzzer target for the execution-map reader: any content either reads
// into addresses of 64 KiB, no more of them than it has lines (or, for a
// bitmap, in ascending order), or is refused with one line naming the file
// and line, or for binary content that is no bitmap, the file alone.
// Anything else aborts with a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/execution_map.h"
#include "errors.h"
#include "fuzz/message_checks.h"

namespace {

using namespace dir80_host;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "execution map reader: %s %s\n", what, detail.c_str());
    std::abort();
}

void check_addresses(std::string_view content, const std::vector<uint16_t>& addresses) {
    size_t lines = 0;
    for (const char c : content) lines += c == '\n' ? 1 : 0;
    if (!content.empty() && content.back() != '\n') ++lines;
    if (addresses.size() <= lines) return;
    // More addresses than lines: only a bitmap gives those, in order.
    if (content.size() != 0x2000) broken("more addresses than lines");
    for (size_t i = 1; i < addresses.size(); ++i) {
        if (addresses[i - 1] >= addresses[i]) broken("bitmap addresses out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    try {
        check_addresses(content, parse_execution_map(content, "fuzz.map"));
    } catch (const input_error& e) {
        const std::string_view message = e.what();
        if (message.find(" bytes of binary data, and an execution bitmap holds ") !=
            std::string_view::npos) {
            dir80_fuzz::check_message(message, "fuzz.map: ");
        } else {
            dir80_fuzz::check_line_message(message, "fuzz.map");
        }
    }
    return 0;
}
