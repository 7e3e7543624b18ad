// SPDX-License-Identifier: MIT
// Edits: each changes the control file, is planned against the image like
// a file read from disk, and is followed by a new analysis. A change that
// fails leaves the project as it was.
#include "control/control_edits.h"
#include "errors.h"
#include "image/numbers.h"
#include "project/project.h"

namespace dir80_host {

namespace {

void need_loaded(const memory_image& image, uint32_t address, const std::string& what) {
    if (!image.loaded(address)) {
        throw usage_error(what + " " + hex16(address) + " lies outside the image");
    }
}

}  // namespace

void project::apply_edit(const std::function<void(control_file&)>& change) {
    refuse_edit();
    control_file changed = decisions_;
    change(changed);
    control_plan plan = plan_control_file(changed, program_.image);
    decisions_ = std::move(changed);
    plan_ = std::move(plan);
    have_decisions_ = true;
    gather_symbols();
    build_request();
    analyse();
}

void project::name_label(uint16_t address, const std::string& name) {
    apply_edit([&](control_file& file) { dir80_host::name_label(file, address, name); });
}

void project::declare_block(uint16_t first, uint32_t length, block_kind kind) {
    refuse_edit();
    need_loaded(program_.image, first, "the block at");
    if (length > 0) need_loaded(program_.image, first + length - 1, "the block's end");
    apply_edit(
        [&](control_file& file) { dir80_host::declare_block(file, first, length, kind); });
}

void project::set_comment(uint16_t address, const std::string& text) {
    refuse_edit();
    need_loaded(program_.image, address, "the comment at");
    apply_edit([&](control_file& file) { dir80_host::set_comment(file, address, text); });
}

void project::add_entry(uint16_t address) {
    refuse_edit();
    need_loaded(program_.image, address, "the entry");
    apply_edit([&](control_file& file) { dir80_host::add_entry(file, address); });
}

void project::add_inline_rule(const inline_rule& rule) {
    refuse_edit();
    apply_edit([&](control_file& file) { dir80_host::add_inline_rule(file, rule); });
}

void project::add_dispatch_rule(const dispatch_rule& rule) {
    refuse_edit();
    apply_edit([&](control_file& file) { dir80_host::add_dispatch_rule(file, rule); });
}

}  // namespace dir80_host
