// SPDX-License-Identifier: MIT
// Block letters by address against a plain ordered map of the same starts,
// at every address: the bitmap's words and groups have edges to get wrong.
#include "control/block_letters.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace dir80_host {
namespace {

struct starts_case {
    const char* name;
    std::vector<uint32_t> starts;
};

class block_letters_starts : public testing::TestWithParam<starts_case> {};

TEST_P(block_letters_starts, AgreeWithAnOrderedMapAtEveryAddress) {
    block_letters letters;
    std::map<uint32_t, char> expected;
    for (size_t i = 0; i < GetParam().starts.size(); ++i) {
        const uint32_t address = GetParam().starts[i];
        const char letter = "bcgistuw"[i % 8];
        letters.set(address, letter);
        expected[address] = letter;
    }
    for (uint32_t address = 0; address < 0x10000; ++address) {
        const auto found = expected.find(address);
        ASSERT_EQ(letters.at(address), found == expected.end() ? 0 : found->second) << address;
        const auto after = expected.upper_bound(address);
        const char in_force = after == expected.begin() ? 0 : std::prev(after)->second;
        ASSERT_EQ(letters.in_force(address), in_force) << address;
        const auto first = expected.lower_bound(address);
        const std::optional<uint32_t> first_start =
            first == expected.end() ? std::nullopt : std::optional<uint32_t>(first->first);
        ASSERT_EQ(letters.first_from(address), first_start) << address;
    }
}

std::vector<uint32_t> every(uint32_t step, uint32_t offset) {
    std::vector<uint32_t> starts;
    for (uint32_t address = offset; address < 0x10000; address += step) starts.push_back(address);
    return starts;
}

INSTANTIATE_TEST_SUITE_P(
    cases, block_letters_starts,
    testing::Values(starts_case{"none", {}}, starts_case{"first_address", {0}},
                    starts_case{"last_address", {0xffff}},
                    // The last bit of a word, the first of the next, and the
                    // edges of the summary's groups of 64 words.
                    starts_case{"word_edges", {63, 64, 127, 4095, 4096, 8191, 0xffc0}},
                    starts_case{"far_apart", {5, 40000}},
                    starts_case{"written_twice", {300, 300, 200}},
                    starts_case{"every_seventh", every(7, 3)},
                    starts_case{"every_5000th", every(5000, 4999)}),
    [](const testing::TestParamInfo<starts_case>& param) { return param.param.name; });

}  // namespace
}  // namespace dir80_host
