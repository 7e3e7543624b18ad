// SPDX-License-Identifier: MIT
// Input recordings through libspectrum: the fixture's snapshot and frames,
// packed or not, and the files refused before libspectrum reads them,
// which the test writes block by block as the RZX format lays them out
// (id, a four-byte length of the whole block, the body).
#include "inputs/rzx_input.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "fixture_files.h"

namespace {

using namespace dir80_host;
using dir80_test::fixture;

std::string le32(uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

std::string block(char id, const std::string& body) {
    return id + le32(static_cast<uint32_t>(body.size() + 5)) + body;
}

std::string rzx(const std::string& blocks) {
    return std::string("RZX!\x00\x0d\x00\x00\x00\x00", 10) + blocks;
}

std::string packed(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

input_request named(const std::string& file) {
    input_request request;
    request.file = file;
    return request;
}

std::string read_error(const std::string& content) {
    try {
        input_recording recording(content, named("r.rzx"));
    } catch (const input_error& e) {
        return e.what();
    }
    return "no error";
}

// Each frame's fetches and the number of its port reads.
std::vector<std::pair<size_t, size_t>> frames_of(input_recording& recording) {
    std::vector<std::pair<size_t, size_t>> frames;
    std::optional<loaded_program> restart;
    while (recording.next_frame(restart) == frame_step::ready) {
        size_t reads = 0;
        while (recording.next_input()) ++reads;
        frames.emplace_back(recording.fetches(), reads);
    }
    return frames;
}

TEST(rzx_input, reads_the_snapshot_and_the_frames_packed_or_not) {
    for (const char* name : {"play.rzx", "play_packed.rzx"}) {
        input_recording recording(fixture(name), named(name));
        const loaded_program& start = recording.start();
        EXPECT_EQ(start.machine, machine_kind::spectrum48) << name;
        ASSERT_TRUE(start.registers) << name;
        EXPECT_EQ(start.registers->pc, 0x8000) << name;
        EXPECT_EQ(start.image.byte(0x8000), 0xf3) << name;  // di
        EXPECT_EQ(frames_of(recording), (std::vector<std::pair<size_t, size_t>>{
                                            {501, 100}, {500, 100}, {500, 100}, {59, 10}}))
            << name;
    }
}

TEST(rzx_input, refuses_what_it_cannot_play_or_bound) {
    const std::string sna = fixture("play.rzx").substr(10 + 29 + 5 + 12, 49179);
    const std::string frame = std::string("\x01\x00\x00\x00", 4);
    const std::string inputs = block('\x80', le32(1) + std::string(9, '\0') + frame);
    const auto snapshot = [&](uint32_t flags, const std::string& kind, uint32_t length,
                              const std::string& data) {
        return block('\x30', le32(flags) + kind + le32(length) + data);
    };
    const struct {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"a tape", fixture("sample.tap"), "r.rzx: not an RZX input recording"},
        {"a snapshot in another file",
         rzx(snapshot(1, std::string("sna\0", 4), 0, "x.sna") + inputs),
         "r.rzx: the recording's snapshot lies in another file"},
        {"a snapshot of a rare kind",
         rzx(snapshot(0, std::string("sp\0\0", 4), 10, "0123456789") + inputs),
         "r.rzx: the recording starts from a snapshot other than .sna, .z80 or .szx, which dir80 "
         "does not read"},
        {"a snapshot that unpacks too far",
         rzx(snapshot(2, std::string("sna\0", 4), 1000, packed(std::string(2u << 20, '\0'))) +
             inputs),
         "r.rzx: the recording's snapshot is larger than 1048576 bytes"},
        {"more frames than data",
         rzx(snapshot(0, std::string("sna\0", 4), static_cast<uint32_t>(sna.size()), sna) +
             block('\x80', le32(1000000) + std::string(9, '\0') + frame)),
         "r.rzx: not a readable input recording: the input block at byte 49206 holds fewer frames "
         "than it says"},
        {"a first frame that repeats the reads before it",
         rzx(snapshot(0, std::string("sna\0", 4), static_cast<uint32_t>(sna.size()), sna) +
             block('\x80', le32(1) + std::string(9, '\0') + std::string("\x01\x00\xff\xff", 4))),
         "r.rzx: not a readable input recording: the input block at byte 49206 holds fewer frames "
         "than it says"},
        {"frames that unpack too far",
         rzx(snapshot(0, std::string("sna\0", 4), static_cast<uint32_t>(sna.size()), sna) +
             block('\x80', le32(1) + std::string(5, '\0') + le32(2) +
                               packed(std::string(65u << 20, '\0')))),
         "r.rzx: the recording holds more than dir80 plays back (4194304 frames, 67108864 bytes of "
         "them)"},
        {"no snapshot", rzx(inputs), "r.rzx: the recording holds no snapshot to start from"},
        {"an input block of no frames",
         rzx(snapshot(0, std::string("sna\0", 4), static_cast<uint32_t>(sna.size()), sna) +
             block('\x80', le32(0) + std::string(9, '\0') + frame)),
         "r.rzx: not a readable input recording: the input block at byte 49206 holds no frames"},
        {"a block of no length", rzx(std::string("\x10\x00\x00\x00\x00", 5) + inputs),
         "r.rzx: not a readable input recording: the block at byte 10 says it is 0 bytes long"},
        {"a block past the end", rzx(inputs + std::string("\x30\xff\x00\x00\x00", 5)),
         "r.rzx: not a readable input recording: the block at byte 32 says it is 255 bytes long"},
        // libspectrum reads the frame count past such a block, and
        // allocates for it.
        {"an input block too short for its fields",
         rzx(block('\x80', le32(0xf0006400) + std::string(2, '\0'))),
         "r.rzx: not a readable input recording: the input block at byte 10 is 11 bytes long, too "
         "short for its fields"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.content), c.message) << c.what;
}

}  // namespace
