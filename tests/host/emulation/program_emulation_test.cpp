// SPDX-License-Identifier: MIT
// One budget of T-states for every run of --emulate: how it is shared
// between the entries and what the messages say of it.
#include "emulation/program_emulation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace dir80_host;

// From 0x8000, twenty loops of inc hl; jr back, which only the time bound
// ends (they change HL every time round), three bytes each; then forty
// halts, which end at once (4 T-states).
constexpr uint16_t FIRST_SPIN = 0x8000;
constexpr uint16_t FIRST_HALT = 0x8000 + 20 * 3;
constexpr uint16_t spin(int n) { return static_cast<uint16_t>(FIRST_SPIN + 3 * n); }
constexpr uint16_t halt(int n) { return static_cast<uint16_t>(FIRST_HALT + n); }
// The longest instruction takes 23 T-states.
constexpr uint64_t OVERRUN = 23;

class program_emulation_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> program;
        for (int i = 0; i < 20; ++i) program.insert(program.end(), {0x23, 0x18, 0xfd});
        program.insert(program.end(), 40, 0x76);
        image.load(0x8000, program.data(), program.size(), "t.bin", "t.bin");
    }

    // The messages of runs from entries within tstates.
    std::vector<std::string> run(const std::vector<uint16_t>& entries, uint64_t tstates) {
        emulation_request request;
        request.tstates = tstates;
        request.entries = entries;
        std::ostringstream messages;
        findings = emulate_program(image, request, messages);
        std::vector<std::string> lines;
        std::istringstream in(messages.str());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The T-states a run's message says it took.
    static uint64_t tstates_of(const std::string& line) {
        const size_t end = line.find(" T-states; ");
        const size_t begin = line.rfind(", ", end) + 2;
        return std::stoull(line.substr(begin, end - begin));
    }

    memory_image image;
    emulation_findings findings;
};

TEST_F(program_emulation_test, one_run_has_the_whole_budget) {
    const std::vector<std::string> lines = run({spin(0)}, 10000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stopped after 10000 T-states (--emulate-for)"), std::string::npos)
        << lines[0];
}

TEST_F(program_emulation_test, runs_share_the_budget_equally_and_pass_on_what_they_leave) {
    // Each run may take an equal share of what the runs before it left: four
    // spinning runs take a quarter each; a halt first leaves most of its
    // quarter to the three after it, a third each.
    const struct {
        std::vector<uint16_t> entries;
        std::vector<uint64_t> about;  // each run's T-states, give or take an instruction
    } cases[] = {
        {{spin(0), spin(1), spin(2), spin(3)}, {25000, 25000, 25000, 25000}},
        {{halt(0), spin(0), spin(1), spin(2)}, {4, 33332, 33332, 33332}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = run(c.entries, 100000);
        ASSERT_EQ(lines.size(), c.entries.size() + 1);
        uint64_t spent = 0;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            const uint64_t share = (100000 - spent) / (c.entries.size() - i);
            const uint64_t tstates = tstates_of(lines[i]);
            EXPECT_LE(tstates, share + OVERRUN);
            EXPECT_GE(tstates + 2 * OVERRUN, c.about[i]);
            EXPECT_LE(tstates, c.about[i] + 2 * OVERRUN);
            if (c.about[i] != 4) {
                EXPECT_NE(lines[i].find("stopped at its share of --emulate-for, " +
                                        std::to_string(share) + " T-states"),
                          std::string::npos);
            }
            spent += tstates;
        }
        EXPECT_EQ(lines.back(), "dir80: emulation: 4 runs spent " + std::to_string(spent) +
                                    " of the 100000 T-states of --emulate-for");
        EXPECT_LE(spent, 100000 + OVERRUN);
    }
}

TEST_F(program_emulation_test, entries_left_when_the_budget_runs_out_are_named) {
    // Each run gets at least one instruction: 10 T-states for four entries
    // give the first a T-state, which inc hl (6) spends; the second, a
    // third of the 4 left, one instruction too; then nothing is left.
    const std::vector<std::string> lines = run({spin(0), spin(1), spin(2), spin(3)}, 10);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "dir80: emulation: the 10 T-states of --emulate-for ran out before the runs from 2 "
              "entries, the first 0x8006, which are not emulated");
    EXPECT_EQ(lines[3], "dir80: emulation: 2 runs spent 12 of the 10 T-states of --emulate-for");
    EXPECT_EQ(findings.runs, 2u);
}

TEST_F(program_emulation_test, past_sixteen_runs_the_rest_are_counted_by_how_they_ended) {
    std::vector<uint16_t> entries;
    for (int i = 0; i < 16; ++i) entries.push_back(spin(i));
    for (int i = 0; i < 30; ++i) entries.push_back(halt(i));
    for (int i = 16; i < 20; ++i) entries.push_back(spin(i));
    const std::vector<std::string> lines = run(entries, 50000);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[16], "dir80: emulation: 34 more runs: 30 halted, 4 stopped at their share");
    EXPECT_EQ(findings.runs, 50u);
}

}  // namespace
