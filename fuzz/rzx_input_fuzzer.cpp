// SPDX-License-Identifier: MIT
// libFuzzer target for the input recording reader and its playback: the
// input is an .rzx file. It is read (or refused with one input_error line
// that names the file) and played back from its snapshot for at most a
// little time: the run ends, and what it reports lies in the image, in
// address order.
#include <cstdint>
#include <string_view>

#include "emulation/rzx_playback.h"
#include "errors.h"
#include "fuzz/message_checks.h"
#include "inputs/rzx_input.h"

namespace {

constexpr uint64_t LIMIT = 200000;

void check_within(const dir80_host::memory_image& image, const std::vector<uint16_t>& addresses) {
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (!image.loaded(addresses[i])) dir80_fuzz::broken("a finding outside the image");
        if (i > 0 && addresses[i - 1] >= addresses[i]) dir80_fuzz::broken("findings out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    dir80_host::input_request request;
    request.file = "fuzz.rzx";
    try {
        dir80_host::input_recording recording(content, request);
        const dir80_host::memory_image image = recording.start().image;
        dir80_host::playback_setup setup;
        setup.limit = LIMIT;
        const dir80_host::playback_result played = play_recording(image, recording, setup);
        check_within(image, played.executed);
        check_within(image, played.modified);
        check_within(image, played.rewritten);
    } catch (const dir80_host::input_error& e) {
        dir80_fuzz::check_message(e.what(), request.file + ": ");
    }
    return 0;
}
