// SPDX-License-Identifier: MIT
// libFuzzer target for the control-file reader and its check against an
// image: any text either reads into well-formed blocks and sub-blocks, whose
// declared regions lie in loaded memory in order and apart, with no control
// character in a name or a comment, or is refused with one short line
// naming the file and line. Either way the reader's count of its steps
// stays within a small multiple of the text and what its loops made.
// Anything else aborts with a message. The image is 0x4000-0x7fff and
// 0xc000-0xffff.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/message_checks.h"
#include "project/control_file.h"
#include "project/control_plan.h"
#include "quoted_text.h"

namespace {

using namespace dir80_host;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
    dir80_fuzz::broken(std::string(what) + " " + detail);
}

void check_file(const control_file& file) {
    for (size_t i = 1; i < file.blocks.size(); ++i) {
        if (file.blocks[i - 1].address >= file.blocks[i].address) broken("blocks out of order");
    }
    const std::vector<control_sub_block>& subs = file.sub_blocks;
    for (size_t i = 0; i < subs.size(); ++i) {
        if (file.blocks.empty() || subs[i].address < file.blocks.front().address) {
            broken("a sub-block outside every block");
        }
        if (i > 0 && subs[i - 1].address >= subs[i].address) broken("sub-blocks out of order");
        if (!subs[i].length) continue;
        const uint32_t end = subs[i].address + *subs[i].length;
        if (*subs[i].length == 0 || end > 0x10000) broken("a sub-block of bad length");
        if (i + 1 < subs.size() && end > subs[i + 1].address) broken("overlapping sub-blocks");
        const auto next_block = std::upper_bound(
            file.blocks.begin(), file.blocks.end(), subs[i].address,
            [](uint16_t a, const control_block& block) { return a < block.address; });
        if (next_block != file.blocks.end() && end > next_block->address) {
            broken("a sub-block past its block");
        }
    }
    for (const control_label& label : file.labels) {
        if (label.name.empty() || label.name.find(' ') != std::string::npos ||
            has_control_character(label.name)) {
            broken("a bad label");
        }
    }
    const auto check_text = [](const std::string& text) {
        if (has_control_character(text)) broken("a control character in", spelled_out(text));
    };
    for (const control_block& block : file.blocks) {
        check_text(block.title);
        for (const auto* texts : {&block.description, &block.registers, &block.end_comments}) {
            for (const std::string& text : *texts) check_text(text);
        }
    }
    for (const control_sub_block& sub : subs) check_text(sub.comment);
    for (const auto* comments : {&file.mid_block_comments, &file.multi_line_comments}) {
        for (const control_comment& comment : *comments) check_text(comment.text);
    }
}

// The reading costs at most a small multiple of the text and of what the
// loops made: the directives and their text, or for a file refused, as many
// as the loops may make.
void check_work(size_t work, size_t text_size, size_t directives, size_t copied_text) {
    const size_t bound = 4 * text_size + 8 * directives + 2 * copied_text + 10 * 0x10000;
    if (work > bound) broken("the reading took", std::to_string(work) + " steps");
}

size_t directives_of(const control_file& file) {
    size_t count = file.blocks.size() + file.sub_blocks.size() + file.mid_block_comments.size() +
                   file.multi_line_comments.size();
    for (const control_block& block : file.blocks) {
        count += block.description.size() + block.registers.size() + block.end_comments.size();
    }
    return count;
}

size_t text_of(const control_file& file) {
    size_t size = 0;
    for (const control_block& block : file.blocks) {
        size += block.title.size();
        for (const auto* texts : {&block.description, &block.registers, &block.end_comments}) {
            for (const std::string& text : *texts) size += text.size();
        }
    }
    for (const control_sub_block& sub : file.sub_blocks) size += sub.comment.size();
    for (const auto* comments : {&file.mid_block_comments, &file.multi_line_comments}) {
        for (const control_comment& comment : *comments) size += comment.text.size();
    }
    return size;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t work = 0;
    try {
        const control_file file = read_control_file(text, "fuzz.ctl", work);
        check_work(work, text.size(), directives_of(file), text_of(file));
        check_file(file);
        check_plan(plan_control_file(file, fuzz_image()));
    } catch (const input_error& e) {
        check_work(work, text.size(), MAX_EXPANDED_DIRECTIVES, MAX_COPIED_TEXT);
        dir80_fuzz::check_line_message(e.what(), "fuzz.ctl");
    }
    return 0;
}
