// SPDX-License-Identifier: MIT
// Skool macros in comments, with the examples of SkoolKit's skool-macros
// documentation.
#include "output/skool_macros.h"

#include <gtest/gtest.h>

namespace dir80_host {
namespace {

const std::vector<symbol> LABELS = {{"prepare", 25820}, {"main", 0x8000}};

std::string rendered(const std::string& text) { return render_skool_macros(text, LABELS).text; }

TEST(skool_macros, KnownMacrosAreRenderedAsTheOutputWritesThings) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Used by the routine at #R25820.", "Used by the routine at prepare."},
        {"See #R$8000 and #R(32768+1).", "See main and 0x8001."},
        {"#R40000#40000(first item) here", "first item here"},
        {"#N15,4,5,1(0x)", "0x000f"},
        {"#N255 and #N(256)", "0xff and 0x0100"},
        {"#N(15,4,5,1)($,h)", "$000fh"},
        {"#REGbc'=31, #REGa and #REGixh", "bc'=31, a and ixh"},
        {"#REG(HLH'L')", "hlh'l'"},
        {"This is the copyright symbol: #CHR169", "This is the copyright symbol: \xc2\xa9"},
        {"#CHR(127,2)", "\xc2\xa9"},
        // Others, and those whose parameters are not numbers, stay as written.
        {"#UDG39144,6(safe_key) and #PEEK33879", "#UDG39144,6(safe_key) and #PEEK33879"},
        {"#R(#PEEK32768) #N({base}) #CHR7 #REGq", "#R(#PEEK32768) #N({base}) #CHR7 #REGq"},
        {"# not a macro, #", "# not a macro, #"},
    };
    for (const auto& c : cases) EXPECT_EQ(rendered(c.text), c.shown) << c.text;
}

TEST(skool_macros, ReferencesKnowWhereTheyShowTheirPlace) {
    const rendered_text text = render_skool_macros("At #R$8000, then #R25820(here).", LABELS);
    ASSERT_EQ(text.links.size(), 2U);
    EXPECT_EQ(text.text.substr(text.links[0].begin, text.links[0].end - text.links[0].begin), "main");
    EXPECT_EQ(text.links[0].address, 0x8000);
    EXPECT_EQ(text.text.substr(text.links[1].begin, text.links[1].end - text.links[1].begin), "here");
}

TEST(skool_macros, ExpressionsFollowThePrecedenceOfTheirOperators) {
    EXPECT_EQ(evaluate_expression("1+2*3"), 7);
    EXPECT_EQ(evaluate_expression("2**3**2"), 512);
    EXPECT_EQ(evaluate_expression("(1 == 2 || (1 <= 2 && 2 < 3))"), 1);
    EXPECT_EQ(evaluate_expression("$10<<2|%1"), 65);
    EXPECT_EQ(evaluate_expression("-3+10%4"), -1);
    EXPECT_EQ(evaluate_expression("1/0"), std::nullopt);
    EXPECT_EQ(evaluate_expression("2+"), std::nullopt);
}

}  // namespace
}  // namespace dir80_host
