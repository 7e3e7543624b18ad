// SPDX-License-Identifier: MIT
// The page writer, fed lines as the address loop hands them out: anchors,
// links both ways, escaping, the map and the index.
#include "output/html/html_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dir80_host;

// No element or attribute of the writer's own uses this, so it may appear
// only where a name was written unescaped.
const std::string HOSTILE = "<img src=x onerror=alert(1)>&\"'";
const std::string HOSTILE_ESCAPED = "&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;";

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class page : public ::testing::Test {
protected:
    // 0x4000: call 0x4006; jr 0x4003 (to itself); ret; then "Hello", a zero
    // and twenty fill bytes.
    void SetUp() override {
        std::vector<uint8_t> bytes = {0xcd, 0x06, 0x40, 0x18, 0xfe, 0xc9};
        for (const char c : std::string("Hello")) bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0x00);
        bytes.insert(bytes.end(), 20, 0xff);
        image.load(0x4000, bytes.data(), bytes.size(), "t.bin", "t.bin");
        facts.title = "t.bin <b>";
        facts.names = {{HOSTILE, 0x4006}, {"loop", 0x4003}, {"message", 0x4006}};
        facts.references = {{0x4000, 0x4006, reference_kind::call},
                            {0x4003, 0x4003, reference_kind::jump}};
    }
    std::string write() {
        html_writer writer(image, facts);
        writer.region(0x4000);
        writer.instruction(0x4000, ("@cd0640   call    " + HOSTILE).c_str(), 3, "");
        writer.label({"loop", 0x4003});
        writer.instruction(0x4003, "@18fe     jr      loop", 2, "");
        writer.instruction(0x4005, "@c9       ret", 1, "");
        writer.label({HOSTILE, 0x4006});
        writer.label({"message", 0x4006});
        writer.data(0x4006, 26, "not followed: 0x4003 <here>");
        return writer.finish();
    }
    memory_image image;
    html_page_facts facts;
};

TEST_F(page, every_line_has_an_anchor) {
    const std::string html = write();
    EXPECT_TRUE(holds(html, "<div id=\"a4000\">4000  @cd0640   <code>"));
    EXPECT_TRUE(holds(html, "<div class=\"label\" id=\"l4003\">loop:"));
    EXPECT_TRUE(holds(html, "<div id=\"a4003\">"));
    // db lines of eight items: the text, its zero and six fill bytes; then
    // the rest of the fill.
    EXPECT_TRUE(holds(html, "<div id=\"a4006\">"));
    EXPECT_TRUE(holds(html, "<div id=\"a4012\">"));
    EXPECT_TRUE(holds(html, "<div id=\"a401a\">"));
    // The unloaded memory on either side has a line of its own.
    EXPECT_TRUE(holds(html, "<div class=\"gap\" id=\"g0000\">; 0000-3fff not loaded</div>"));
    EXPECT_TRUE(holds(html, "<div class=\"gap\" id=\"g4020\">; 4020-ffff not loaded</div>"));
    // A second label at one address has no anchor of its own.
    EXPECT_TRUE(holds(html, "<div class=\"label\">message:</div>"));
    EXPECT_EQ(count_of(html, "id=\"l4006\""), 1u);
}

TEST_F(page, operands_link_to_the_label_and_labels_link_back) {
    const std::string html = write();
    EXPECT_TRUE(holds(html, "<code>call    <a href=\"#l4006\">" + HOSTILE_ESCAPED + "</a></code>"));
    EXPECT_TRUE(holds(html, "<code>jr      <a href=\"#l4003\">loop</a></code>"));
    EXPECT_TRUE(holds(html, "<div class=\"label\" id=\"l4006\">" + HOSTILE_ESCAPED +
                                ":<span class=\"refs\">called from <a href=\"#a4000\">4000</a>"
                                "</span></div>"));
    EXPECT_TRUE(holds(html, "loop:<span class=\"refs\">jumped to from <a href=\"#a4003\">4003"));
    // The remark's number links too, and its text is escaped.
    EXPECT_TRUE(holds(html,
                      "<span class=\"note\">  ; not followed: <a href=\"#l4003\">0x4003</a>"
                      " &lt;here&gt;</span>"));
}

TEST_F(page, a_name_a_title_or_a_remark_cannot_inject_markup) {
    const std::string html = write();
    EXPECT_FALSE(holds(html, "<img"));
    EXPECT_FALSE(holds(html, "<here>"));
    EXPECT_FALSE(holds(html, "t.bin <b>"));
    EXPECT_TRUE(holds(html, "<title>t.bin &lt;b&gt; - dir80</title>"));
    EXPECT_EQ(count_of(html, "<script"), 1u);
    // The index holds the name escaped, and the search reads it from there.
    EXPECT_TRUE(holds(html,
                      "<li><a href=\"#l4006\"><span class=\"ad\">4006</span> "
                      "<span class=\"name\">" +
                          HOSTILE_ESCAPED + "</span></a></li>"));
}

TEST_F(page, a_title_with_control_characters_shows_them_spelled_out) {
    facts.title = std::string("t\x1b[2J\x00.bin\x7f", 11);
    const std::string html = write();
    EXPECT_TRUE(holds(html, "<title>t\\x1b[2J\\x00.bin\\x7f - dir80</title>"));
    EXPECT_FALSE(holds(html, "\x1b"));
}

TEST_F(page, the_index_parts_code_from_data) {
    const std::string html = write();
    const size_t code = html.find("<h3>Code <span class=\"count\">1</span></h3>");
    const size_t data = html.find("<h3>Data <span class=\"count\">2</span></h3>");
    ASSERT_NE(code, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    const size_t loop_entry = html.find("<li><a href=\"#l4003\">");
    const size_t message_entry = html.find("<span class=\"name\">message</span>");
    EXPECT_TRUE(code < loop_entry && loop_entry < data);
    EXPECT_GT(message_entry, data);
}

TEST_F(page, the_map_shows_code_text_data_fill_and_unloaded_memory_with_links) {
    const std::string html = write();
    EXPECT_TRUE(holds(html, "<a href=\"#g0000\"><title>0000-3fff not loaded, 16384 bytes"));
    EXPECT_TRUE(holds(html, "<a href=\"#a4000\"><title>4000-4005 code, 6 bytes"));
    EXPECT_TRUE(holds(html, "<a href=\"#l4006\"><title>4006-400a text, 5 bytes"));
    EXPECT_TRUE(holds(html, "<a href=\"#a4006\"><title>400b-400b data, 1 byte"));
    EXPECT_TRUE(holds(html, "<a href=\"#a4006\"><title>400c-401f unused, 20 bytes"));
    EXPECT_TRUE(holds(html, "<a href=\"#g4020\"><title>4020-ffff not loaded"));
}

TEST_F(page, the_search_box_waits_for_the_script) {
    const std::string html = write();
    EXPECT_TRUE(holds(html, "<form id=\"find\" class=\"find\" role=\"search\" hidden>"));
}

TEST_F(page, a_reference_into_a_line_shows_at_that_line) {
    facts.references.push_back({0x4003, 0x4015, reference_kind::jump});
    const std::string html = write();
    // 0x4015 lies in the line that starts at 0x4012.
    const size_t line = html.find("<div id=\"a4012\">");
    const size_t next = html.find("<div", line + 1);
    const std::string text = html.substr(line, next - line);
    EXPECT_TRUE(holds(text, "jumped to from <a href=\"#a4003\">4003</a>")) << text;
}

TEST_F(page, without_the_byte_column_lines_start_with_the_instruction) {
    facts.byte_column = false;
    html_writer writer(image, facts);
    writer.region(0x4000);
    writer.instruction(0x4000, "ret", 1, "");
    writer.data(0x4001, 2, "");
    writer.undecodable(0x4003);
    const std::string html = writer.finish();
    EXPECT_TRUE(holds(html, "<div id=\"a4000\">4000  <code>ret</code></div>"));
    EXPECT_TRUE(holds(html, "<div id=\"a4001\">4001  <code>db      0x06,0x40</code></div>"));
    EXPECT_TRUE(holds(html,
                      "<div class=\"bad\" id=\"a4003\">4003  <code>; cannot decode 0x18: "
                      "the instruction runs into unloaded memory</code></div>"));
}

TEST_F(page, table_words_comments_and_guesses_have_lines_of_their_own) {
    html_writer writer(image, facts);
    writer.region(0x4000);
    writer.comment("Entry <here> & \"now\"");
    writer.commented_label({"loop", 0x4003}, "guessed: listed in a table");
    writer.word(0x4003, 0x4003, "loop", "");
    writer.word(0x4005, 0x4004, "", "");
    writer.comment("");
    const std::string html = writer.finish();
    EXPECT_TRUE(holds(html, "<div class=\"comment\">; Entry &lt;here&gt; &amp; &quot;now&quot;"
                            "</div>"));
    EXPECT_TRUE(holds(html, "<div class=\"comment\">;</div>"));
    EXPECT_TRUE(holds(html, "<div class=\"label\" id=\"l4003\">loop:<span class=\"note\">  ; "
                            "guessed: listed in a table</span>"));
    EXPECT_TRUE(holds(html, "<div id=\"a4003\">4003  @18fe     <code>dw      "
                            "<a href=\"#l4003\">loop</a></code>"));
    // An unnamed word links by its value, to the line that holds it.
    EXPECT_TRUE(holds(html, "<div id=\"a4005\">4005  @c948     <code>dw      "
                            "<a href=\"#a4003\">0x4004</a></code>"))
        << html;
}

}  // namespace
