// SPDX-License-Identifier: MIT
// libFuzzer target for the control-file reader and its check against an
// image: any text either reads into well-formed blocks and sub-blocks, whose
// declared regions lie in loaded memory in order and apart, or is refused
// with one short line naming the file and line. Anything else aborts with a
// message. The image is 0x4000-0x7fff and 0xc000-0xffff.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/message_checks.h"
#include "control/control_file.h"
#include "control/control_plan.h"

namespace {

using namespace dir80_host;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
    dir80_fuzz::broken(std::string(what) + " " + detail);
}

void check_file(const control_file& file) {
    for (const control_sub_block& sub : file.sub_blocks) {
        const std::optional<uint32_t>& length = sub.lengths.length;
        if (length && (*length == 0 || sub.address + *length > 0x10000)) broken("a sub-block of bad length");
    }
    for (const control_label& label : file.labels) {
        if (label.name.find(' ') != std::string::npos) broken("a label with a blank");
        for (const char c : label.name) {
            if (static_cast<unsigned char>(c) < 0x20) broken("a label with a control character");
        }
    }
    for (const control_loop& loop : file.loops) {
        if (loop.count == 0 || loop.length == 0 || loop.start + uint64_t{loop.length} * loop.count > 0x10000) {
            broken("a loop past its bounds");
        }
    }
}

const memory_image& fuzz_image() {
    static const memory_image image = [] {
        memory_image made;
        const std::vector<uint8_t> bytes(0x4000, 0xc9);
        made.load(0x4000, bytes.data(), bytes.size(), "low", "low");
        made.load(0xc000, bytes.data(), bytes.size(), "high", "high");
        return made;
    }();
    return image;
}

void check_plan(const control_plan& plan) {
    uint32_t after_last = 0;
    for (const declared_block& block : plan.blocks) {
        if (block.length == 0 || block.first + block.length > 0x10000) broken("a bad block length");
        if (block.first < after_last) broken("declared blocks out of order or overlapping");
        for (uint32_t at = block.first; at < block.first + block.length; ++at) {
            if (!fuzz_image().loaded(at)) broken("a declared block over unloaded memory");
        }
        after_last = block.first + block.length;
    }
    after_last = 0;
    for (const declared_block& block : plan.recorded_blocks) {
        if (block.length == 0 || block.first + block.length > 0x10000)
            broken("a bad declared length");
        if (block.first < after_last) broken("recorded blocks out of order or overlapping");
        if (!fuzz_image().loaded(block.first)) broken("a recorded block outside the image");
        after_last = block.first + block.length;
    }
    for (const uint16_t entry : plan.entries) {
        if (!fuzz_image().loaded(entry)) broken("an entry outside the image");
    }
    after_last = 0;
    for (const data_statement& statement : plan.statements) {
        if (statement.length == 0 || statement.address < after_last) broken("statements out of order");
        uint32_t parts = 0;
        for (const statement_part& part : statement.parts) parts += part.length;
        if (parts != statement.length) broken("a statement whose parts do not add up");
        for (uint32_t at = statement.address; at < statement.address + statement.length; ++at) {
            if (!fuzz_image().loaded(at)) broken("a statement over unloaded memory");
        }
        after_last = statement.address + statement.length;
    }
    for (const std::string& warning : plan.warnings) dir80_fuzz::check_line_message(warning, "fuzz.ctl");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const control_file file = read_control_file(text, "fuzz.ctl");
        check_file(file);
        check_plan(plan_control_file(file, fuzz_image()));
    } catch (const input_error& e) {
        dir80_fuzz::check_line_message(e.what(), "fuzz.ctl");
    }
    return 0;
}
