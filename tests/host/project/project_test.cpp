// SPDX-License-Identifier: MIT
// The project object on its own, as a front end drives it: load, analyse,
// edit and write, with no program around it. The sample is the program
// that scripts/run lists (samples/sample.asm, assembled by pasmo): code at
// 0x4000-0x4037, its greeting text from 0x4038.
#include "project/project.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "errors.h"

namespace {

using namespace dir80_host;

project_settings sample_settings() {
    project_settings settings;
    settings.inputs.push_back({DIR80_SAMPLES "/sample.hex", std::nullopt});
    settings.analysis.entries = {0x4000};
    settings.module.path = DIR80_MODULE_PATH;
    return settings;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class project_test : public ::testing::Test {
protected:
    std::ostringstream messages;
};

TEST_F(project_test, a_renamed_label_shows_in_the_listing_and_the_control_file) {
    project sample(sample_settings(), messages);
    sample.load();
    sample.analyse();
    EXPECT_TRUE(holds(sample.main_text(), "call    call_4021"));

    sample.name_label(0x4021, "copy_text");
    const std::string listing = sample.main_text();
    EXPECT_TRUE(holds(listing, "call    copy_text")) << listing;
    EXPECT_TRUE(holds(listing, "\ncopy_text:")) << listing;
    EXPECT_FALSE(holds(listing, "call_4021")) << listing;
    EXPECT_TRUE(holds(sample.control_file_text(), "@ $4021 label=copy_text"));

    // A second name for the same address replaces the first.
    sample.name_label(0x4021, "copy_greeting");
    EXPECT_TRUE(holds(sample.main_text(), "call    copy_greeting"));
    EXPECT_FALSE(holds(sample.control_file_text(), "label=copy_text"));
}

TEST_F(project_test, a_declared_block_changes_the_analysis) {
    project sample(sample_settings(), messages);
    sample.load();
    const analysis_result& before = sample.analyse();
    ASSERT_TRUE(before.map);
    EXPECT_EQ(before.map->roles[0x402f], byte_role::instruction_start);

    // The summing routine declared data: its call no longer leads into it.
    sample.declare_block(0x402f, 9, block_kind::bytes);
    const analysis_result& after = sample.result();
    for (uint32_t address = 0x402f; address < 0x4038; ++address) {
        EXPECT_EQ(after.map->roles[address], byte_role::data) << std::hex << address;
    }
    EXPECT_EQ(after.map->roles[0x4021], byte_role::instruction_start);
    EXPECT_TRUE(holds(sample.control_file_text(), "b $402F"));
}

TEST_F(project_test, comments_entries_and_rules_go_into_the_control_file) {
    project_settings settings = sample_settings();
    settings.analysis.entries.clear();
    project sample(settings, messages);
    sample.load();
    EXPECT_FALSE(sample.analyse().map);  // nothing to trace from: a linear listing

    sample.add_entry(0x4021);
    EXPECT_TRUE(sample.result().traced);
    EXPECT_EQ(sample.result().map->roles[0x4021], byte_role::instruction_start);
    EXPECT_EQ(sample.result().map->roles[0x4000], byte_role::data);

    sample.set_comment(0x4021, "the length counts from zero");
    EXPECT_TRUE(holds(sample.main_text(), "; the length counts from zero"));
    sample.add_inline_rule({0x402f, inline_kind::count, 2});
    // A second rule for a routine replaces its first.
    sample.add_dispatch_rule({0x4021, dispatch_table::hl, dispatch_entries::words, 0});
    sample.add_dispatch_rule({0x4021, dispatch_table::hl, dispatch_entries::words, 3});
    const std::string control = sample.control_file_text();
    EXPECT_TRUE(holds(control, "@ $4021 entry")) << control;
    EXPECT_TRUE(holds(control, "@ $402F inline=2")) << control;
    EXPECT_TRUE(holds(control, "@ $4021 dispatch=hl,words,3")) << control;
    EXPECT_EQ(control.find("dispatch="), control.rfind("dispatch=")) << control;
    EXPECT_TRUE(holds(control, "the length counts from zero")) << control;
}

TEST_F(project_test, an_edit_the_image_cannot_take_is_refused_with_one_line_and_changes_nothing) {
    project sample(sample_settings(), messages);
    sample.load();
    sample.analyse();
    const std::string listing = sample.main_text();
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* message;
    } cases[] = {
        {"a block outside", [&] { sample.declare_block(0x9000, 4, block_kind::code); },
         "the block at 0x9000 lies outside the image"},
        {"a block running out", [&] { sample.declare_block(0x4050, 0x100, block_kind::code); },
         "the block's end 0x414f lies outside the image"},
        {"an entry outside", [&] { sample.add_entry(0x0000); },
         "the entry 0x0000 lies outside the image"},
        {"a label with a blank", [&] { sample.name_label(0x4000, "two words"); },
         "label 'two words' holds a blank or a control character"},
        {"a label given twice", [&] {
             sample.name_label(0x4000, "start");
             sample.name_label(0x4021, "start");
         },
         "label start is already given to 0x4000"},
        {"a comment with a line break", [&] { sample.set_comment(0x4000, "one\ntwo"); },
         "the comment at 0x4000 holds a control character"},
    };
    for (const auto& c : cases) {
        try {
            c.edit();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const usage_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    // Only the one edit that succeeded (the first "start") stands.
    const std::string after = sample.main_text();
    EXPECT_TRUE(holds(after, "start:\n4000")) << after;
    EXPECT_EQ(sample.decisions().labels.size(), 1u);
    EXPECT_TRUE(sample.decisions().blocks.empty());
    EXPECT_TRUE(sample.decisions().settings.empty());
}

TEST_F(project_test, load_refuses_outputs_that_need_an_analysis_it_cannot_make) {
    project_settings settings = sample_settings();
    settings.analysis.entries.clear();
    settings.output.control_file = true;
    project sample(settings, messages);
    EXPECT_THROW(sample.load(), usage_error);
}

}  // namespace
