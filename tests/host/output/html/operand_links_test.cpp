// SPDX-License-Identifier: MIT
// Which parts of the module's lines name places, on the forms the module
// writes names and numbers in.
#include "output/html/operand_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

struct named_place {
    std::string shown;  // the linked text
    uint16_t address;
};

std::vector<named_place> places_in(std::string_view text, const name_addresses& names) {
    std::vector<text_link> links;
    find_operand_links(text, names, links);
    std::vector<named_place> places;
    for (const text_link& link : links) {
        places.push_back(
            {std::string(text.substr(link.begin, link.end - link.begin)), link.address});
    }
    return places;
}

struct operand_case {
    std::string text;
    std::vector<named_place> expected;
};

TEST(operand_links, finds_names_and_addresses_as_the_module_writes_them) {
    const std::string hostile = "a<b>,\"c\"&'d'";
    const name_addresses names = {{"copy_text", 0x4021}, {"greeting", 0x4038}, {"table", 0x6000},
                                  {"buffer", 0x8000},    {"c", 0x0010},        {"call", 0x0020},
                                  {"entry", 0x6010},     {hostile, 0x7000},    {"scr", 0x4000},
                                  {"screen", 0x4100}};
    const std::vector<operand_case> cases = {
        {"@cd2140   call    copy_text", {{"copy_text", 0x4021}}},
        {"call    copy_text", {{"copy_text", 0x4021}}},
        // The number and its note name one place: the note carries the link.
        {"ld      hl,0x4038{greeting}", {{"greeting", 0x4038}}},
        {"ld      hl,0x4038", {{"0x4038", 0x4038}}},
        {"ld      a,(table+0x0004)", {{"table+0x0004", 0x6004}}},
        {"ld      bc,(buffer) ; =0x1234{table+0x0004}",
         {{"buffer", 0x8000}, {"table+0x0004", 0x6004}}},
        {"ld      de,(0x6019) ; =0x6016", {{"0x6019", 0x6019}, {"0x6016", 0x6016}}},
        {"jp      nz,entry", {{"entry", 0x6010}}},
        // Longest name first; a name is whole or not at all.
        {"jp      screen", {{"screen", 0x4100}}},
        {"jp      screens", {}},
        // Registers, conditions and the mnemonic are never places.
        {"ld      a,c", {}},
        {"jp      c,0x4000", {{"0x4000", 0x4000}}},
        {"call    0x0020", {{"0x0020", 0x0020}}},
        // Displacements, offsets, bytes and longer numbers are no places.
        {"ld      a,(ix+0x05)", {}},
        {"ld      b,0x00", {}},
        {"ld      a,(0x12345)", {}},
        {"ld      hl,0x6016{table+0x4000}", {{"table+0x4000", 0xa000}}},
        // A restart's target has two digits; its parameters are no places.
        {"@d7       rst     0x10{scn},0x41{vs1}", {{"0x10", 0x0010}}},
        {"rst     0x38", {{"0x38", 0x0038}}},
        {("call    " + hostile).c_str(), {{hostile, 0x7000}}},
        {("ld      hl,(" + hostile + ")").c_str(), {{hostile, 0x7000}}},
    };
    for (const operand_case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<named_place> found = places_in(c.text, names);
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].shown, c.expected[i].shown);
            EXPECT_EQ(found[i].address, c.expected[i].address);
        }
    }
}

TEST(operand_links, an_offset_wraps_past_ffff) {
    EXPECT_EQ(places_in("jp      top+0x0010", {{"top", 0xfff8}}).at(0).address, 0x0008);
}

TEST(operand_links, finds_the_numbers_of_a_remark) {
    const std::string note = "not followed: 0x4023 lies inside the instruction at 0x4021";
    std::vector<text_link> links;
    find_number_links(note, links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(note.substr(links[0].begin, links[0].end - links[0].begin), "0x4023");
    EXPECT_EQ(links[1].address, 0x4021);
    find_number_links("x0x4000 0x40001 0x40", links);
    EXPECT_TRUE(links.empty());
}

}  // namespace
