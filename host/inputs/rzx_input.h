// SPDX-License-Identifier: MIT
// Input recordings (.rzx, read through libspectrum): the snapshot a
// recording starts from and its frames, each the opcode fetches the
// processor made up to the frame's interrupt and the bytes its port reads
// got, in order. Before libspectrum reads a file, its blocks' declared and
// unpacked sizes are checked against bounds that no real recording
// reaches, so that a damaged or hostile file cannot make it allocate
// without limit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "inputs/input_request.h"
#include "inputs/loaded_program.h"

namespace dir80_host {

struct spectrum_functions;

enum class frame_step : uint8_t {
    ready,        // the next frame is the current one
    finished,     // the recording has no more
    out_of_step,  // the last frame's port reads were not all read
};

class input_recording {
public:
    // Throws input_error naming request.file when the file is not a
    // recording libspectrum reads, holds no snapshot to start from, or
    // declares more than the bounds allow.
    input_recording(std::string_view content, const input_request& request);
    ~input_recording();
    input_recording(const input_recording&) = delete;
    input_recording& operator=(const input_recording&) = delete;

    const std::string& file() const { return file_; }

    // The machine the recording starts from, as a snapshot input loads it.
    const loaded_program& start() const { return start_; }

    // Moves on to the next frame (the first, on the first call). A
    // snapshot that the recording holds before that frame is put in
    // restart: the machine goes on from it.
    frame_step next_frame(std::optional<loaded_program>& restart);
    uint32_t frame() const { return frame_; }  // the current one's number, from 0

    // The opcode fetches of the current frame.
    size_t fetches() const;
    // The byte the next port read of the frame gets; nothing once the
    // frame's are spent.
    std::optional<uint8_t> next_input();

private:
    struct library_recording;
    std::string file_;
    input_request request_;
    const spectrum_functions& spectrum_;
    std::unique_ptr<library_recording> recording_;
    loaded_program start_;
    bool started_ = false;
    uint32_t frame_ = 0;
};

}  // namespace dir80_host
