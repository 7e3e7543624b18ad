// SPDX-License-Identifier: MIT
// How a sub-block's sublengths cut it into statements: each in turn, as
// often as it repeats, and the last again for the rest.
#include "control/sub_block_lengths.h"

#include <gtest/gtest.h>

#include <vector>

namespace dir80_host {
namespace {

struct cut_case {
    const char* name;
    const char* field;  // after "ADDR,"
    char kind;
    uint32_t length;
    std::vector<uint32_t> statement_lengths;
};

class sublength_cuts : public testing::TestWithParam<cut_case> {};

TEST_P(sublength_cuts, CutTheSubBlockIntoStatements) {
    const cut_case& c = GetParam();
    sub_block_lengths lengths;
    ASSERT_FALSE(parse_sub_block_lengths(c.field, lengths));
    std::vector<uint32_t> cut;
    uint32_t next = 100;
    for (const data_statement& statement : statements_of(lengths, c.kind, 100, c.length)) {
        EXPECT_EQ(statement.address, next);
        next += statement.length;
        cut.push_back(statement.length);
    }
    EXPECT_EQ(cut, c.statement_lengths);
}

INSTANTIATE_TEST_SUITE_P(
    cases, sublength_cuts,
    testing::Values(cut_case{"one_sublength_again_for_the_rest", "12,3", 'B', 12, {3, 3, 3, 3}},
                    cut_case{"the_last_cut_short", "10,4", 'B', 10, {4, 4, 2}},
                    cut_case{"a_repeat_then_the_next", "12,2*2,3", 'B', 12, {2, 2, 3, 3, 2}},
                    cut_case{"pieces_repeated", "11,1:2*2,4", 'B', 11, {3, 3, 4, 1}},
                    cut_case{"repeats_past_the_length", "5,1*9,4", 'B', 5, {1, 1, 1, 1, 1}},
                    cut_case{"every_sublength_once", "9,1,2,3", 'B', 9, {1, 2, 3, 3}},
                    cut_case{"no_sublength_no_statements", "8", 'B', 8, {}},
                    cut_case{"a_base_alone_in_lines_of_eight", "h10", 'B', 10, {8, 2}},
                    cut_case{"words_in_pairs", "h6", 'W', 6, {2, 2, 2}},
                    cut_case{"code_has_none", "6,2", 'C', 6, {}}),
    [](const testing::TestParamInfo<cut_case>& param) { return param.param.name; });

}  // namespace
}  // namespace dir80_host
