// SPDX-License-Identifier: MIT
// libFuzzer target for the snapshot loader. The first byte chooses the
// file name's extension, which libspectrum identifies the format by, and
// the page asked for; the rest is the file.
#include <cstdint>
#include <string_view>

#include "input_loader_checks.h"
#include "inputs/snapshot_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const NAMES[] = {"fuzz.sna", "fuzz.z80", "fuzz.szx", "fuzz.sp",
                                        "fuzz.snp", "fuzz.zxs", "fuzz.slt", "fuzz.bin"};
    dir80_host::input_request request;
    request.file = NAMES[data[0] & 7];
    if (data[0] & 0x80) request.page = (data[0] >> 3) & 0xf;  // 8-15 are refused
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
    dir80_fuzz::check_loader(dir80_host::load_snapshot, content, request);
    return 0;
}
