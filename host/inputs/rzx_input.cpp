// SPDX-License-Identifier: MIT
#include "inputs/rzx_input.h"

#include <array>
#include <cstring>

#include "errors.h"
#include "inputs/snapshot_input.h"
#include "inputs/zx_library.h"

namespace dir80_host {

namespace {

constexpr size_t HEADER_SIZE = 10;  // "RZX!", the version, the flags
constexpr size_t BLOCK_HEAD = 5;    // the id and the length
constexpr uint8_t SNAPSHOT_BLOCK = 0x30;
constexpr uint8_t INPUT_BLOCK = 0x80;
constexpr uint32_t EXTERNAL = 1;    // the snapshot block names a file instead
constexpr uint32_t COMPRESSED = 2;  // the block's data is zlib's
constexpr uint32_t PROTECTED = 1;   // the input block's data is encrypted
constexpr size_t SNAPSHOT_FIELDS = 12;
constexpr size_t INPUT_FIELDS = 13;
constexpr size_t FRAME_HEAD = 4;  // fetches and port reads, before the bytes

// Far beyond real recordings: a 128K .szx snapshot takes some 130 KiB, and
// an hour of play some 200,000 frames of a few dozen bytes each.
constexpr size_t SNAPSHOT_LIMIT = size_t{1} << 20;
constexpr size_t RECORDED_LIMIT = size_t{64} << 20;
constexpr uint64_t FRAME_LIMIT = uint64_t{1} << 22;

uint32_t le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
           static_cast<uint32_t>(bytes[3]) << 24;
}

// What zlib's data unpacks to, no further than limit + 1 bytes; data that
// does not unpack gives what it gave before.
std::string unpacked(const spectrum_functions& spectrum, const uint8_t* data, size_t length,
                     size_t limit) {
    z_stream stream{};
    if (spectrum.inflate_init(&stream, ZLIB_VERSION, static_cast<int>(sizeof stream)) != Z_OK) {
        return "";
    }
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    std::array<Bytef, 16384> out;
    std::string bytes;
    while (bytes.size() <= limit) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = spectrum.inflate(&stream, Z_NO_FLUSH);
        bytes.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) break;
    }
    spectrum.inflate_end(&stream);
    return bytes;
}

// Whether count frames lie in data as the format lays them out: fetches,
// port reads and the bytes read, or 0xffff for the reads of the frame
// before, which the first frame has none of. libspectrum trusts them.
bool frames_fit(std::string_view data, uint32_t count) {
    constexpr uint32_t SAME_READS = 0xffff;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    size_t at = 0;
    for (uint32_t frame = 0; frame < count; ++frame) {
        if (data.size() - at < FRAME_HEAD) return false;
        const uint32_t reads = static_cast<uint32_t>(bytes[at + 2] | bytes[at + 3] << 8);
        at += FRAME_HEAD;
        if (reads == SAME_READS) {
            if (frame == 0) return false;
        } else {
            if (data.size() - at < reads) return false;
            at += reads;
        }
    }
    return true;
}

bool readable_snapshot_kind(const uint8_t* extension) {
    std::string kind;
    for (size_t i = 0; i < 4 && extension[i] != 0; ++i) {
        const char c = static_cast<char>(extension[i]);
        kind += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return kind == "sna" || kind == "z80" || kind == "szx";
}

// The bounds that libspectrum does not keep, and the lengths it trusts.
// What is malformed in another way is left for libspectrum to report.
void check_bounds(const spectrum_functions& spectrum, std::string_view content,
                  const std::string& file) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const size_t size = content.size();
    if (size < HEADER_SIZE || std::memcmp(bytes, "RZX!", 4) != 0) {
        throw input_error(file + ": not an RZX input recording");
    }
    uint64_t frames = 0;
    size_t recorded = 0;
    for (size_t at = HEADER_SIZE; size - at >= BLOCK_HEAD;) {
        const uint8_t id = bytes[at];
        const uint32_t length = le32(bytes + at + 1);
        // libspectrum reads a block of no length again and again.
        if (length < BLOCK_HEAD || length > size - at) {
            throw input_error(file + ": not a readable input recording: the block at byte " +
                              std::to_string(at) + " says it is " + std::to_string(length) +
                              " bytes long");
        }
        const uint8_t* body = bytes + at + BLOCK_HEAD;
        const size_t body_size = length - BLOCK_HEAD;
        // libspectrum reads a block's fields past a length too short for
        // them (and allocates for the frame count it finds there).
        if ((id == SNAPSHOT_BLOCK && body_size < SNAPSHOT_FIELDS) ||
            (id == INPUT_BLOCK && body_size < INPUT_FIELDS)) {
            throw input_error(file + ": not a readable input recording: the " +
                              (id == INPUT_BLOCK ? "input" : "snapshot") + " block at byte " +
                              std::to_string(at) + " is " + std::to_string(length) +
                              " bytes long, too short for its fields");
        }
        if (id == SNAPSHOT_BLOCK) {
            const uint32_t flags = le32(body);
            if ((flags & EXTERNAL) != 0) {
                throw input_error(file + ": the recording's snapshot lies in another file");
            }
            if (!readable_snapshot_kind(body + 4)) {
                throw input_error(file +
                                  ": the recording starts from a snapshot other than .sna, .z80 "
                                  "or .szx, which dir80 does not read");
            }
            const size_t held = (flags & COMPRESSED) != 0
                                    ? unpacked(spectrum, body + SNAPSHOT_FIELDS,
                                               body_size - SNAPSHOT_FIELDS, SNAPSHOT_LIMIT)
                                          .size()
                                    : body_size - SNAPSHOT_FIELDS;
            if (le32(body + 8) > SNAPSHOT_LIMIT || held > SNAPSHOT_LIMIT) {
                throw input_error(file + ": the recording's snapshot is larger than " +
                                  std::to_string(SNAPSHOT_LIMIT) + " bytes");
            }
        }
        if (id == INPUT_BLOCK) {
            const uint32_t count = le32(body);
            const uint32_t flags = le32(body + 9);
            const std::string where = file +
                                      ": not a readable input recording: the input block at byte " +
                                      std::to_string(at);
            if ((flags & PROTECTED) != 0) throw input_error(where + " is encrypted");
            const std::string packed_frames =
                (flags & COMPRESSED) != 0
                    ? unpacked(spectrum, body + INPUT_FIELDS, body_size - INPUT_FIELDS,
                               RECORDED_LIMIT - recorded)
                    : std::string();
            const std::string_view frames_data =
                (flags & COMPRESSED) != 0
                    ? std::string_view(packed_frames)
                    : std::string_view(reinterpret_cast<const char*>(body + INPUT_FIELDS),
                                       body_size - INPUT_FIELDS);
            recorded += frames_data.size();
            frames += count;
            if (recorded > RECORDED_LIMIT || frames > FRAME_LIMIT) {
                throw input_error(file + ": the recording holds more than dir80 plays back (" +
                                  std::to_string(FRAME_LIMIT) + " frames, " +
                                  std::to_string(RECORDED_LIMIT) + " bytes of them)");
            }
            // libspectrum plays a first frame of a block that has none.
            if (count == 0) throw input_error(where + " holds no frames");
            if (!frames_fit(frames_data, count)) {
                throw input_error(where + " holds fewer frames than it says");
            }
        }
        at += length;
    }
}

}  // namespace

struct input_recording::library_recording {
    explicit library_recording(const spectrum_functions& functions) : spectrum(functions) {}
    ~library_recording() {
        if (rzx) spectrum.rzx_free(rzx);
    }
    const spectrum_functions& spectrum;
    libspectrum_rzx* rzx = nullptr;
};

input_recording::input_recording(std::string_view content, const input_request& request)
    : file_(request.file),
      request_(request),
      spectrum_(spectrum_library(file_)),
      recording_(std::make_unique<library_recording>(spectrum_)) {
    check_bounds(spectrum_, content, file_);
    recording_->rzx = spectrum_.rzx_alloc();
    if (spectrum_.rzx_read(recording_->rzx, spectrum_bytes(content), content.size()) !=
        LIBSPECTRUM_ERROR_NONE) {
        const std::string message = take_spectrum_library_message();
        throw input_error(file_ + ": not a readable input recording" +
                          (message.empty() ? "" : ": " + message));
    }
    libspectrum_snap* snap = nullptr;
    if (spectrum_.rzx_start_playback(recording_->rzx, 0, &snap) != LIBSPECTRUM_ERROR_NONE ||
        snap == nullptr) {
        const std::string message = take_spectrum_library_message();
        throw input_error(file_ + ": the recording holds no snapshot to start from" +
                          (message.empty() ? "" : " (" + message + ")"));
    }
    take_spectrum_library_message();
    // A recording plays on the emulated machine, which runs one image: a
    // 128K snapshot's paged bank.
    request_.one_bank = true;
    load_snap(snap, request_, start_);
}

input_recording::~input_recording() = default;

frame_step input_recording::next_frame(std::optional<loaded_program>& restart) {
    restart.reset();
    if (!started_) {
        started_ = true;
        return spectrum_.rzx_instructions(recording_->rzx) > 0 ? frame_step::ready
                                                               : frame_step::finished;
    }
    int finished = 0;
    libspectrum_snap* snap = nullptr;
    const libspectrum_error error = spectrum_.rzx_playback_frame(recording_->rzx, &finished, &snap);
    take_spectrum_library_message();
    if (error != LIBSPECTRUM_ERROR_NONE) return frame_step::out_of_step;
    if (finished) return frame_step::finished;
    ++frame_;
    if (snap) {
        restart.emplace();
        load_snap(snap, request_, *restart);
    }
    return frame_step::ready;
}

size_t input_recording::fetches() const { return spectrum_.rzx_instructions(recording_->rzx); }

std::optional<uint8_t> input_recording::next_input() {
    libspectrum_byte byte = 0;
    const libspectrum_error error = spectrum_.rzx_playback(recording_->rzx, &byte);
    take_spectrum_library_message();
    if (error != LIBSPECTRUM_ERROR_NONE) return std::nullopt;
    return byte;
}

}  // namespace dir80_host
