// SPDX-License-Identifier: MIT
// A console reporter that also collects the time per instruction of every
// benchmark named "<workload>/dir80" or "<workload>/z80ex" and, at the end,
// prints one row per workload with both figures and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace dir80_bench {

class ratio_table : public benchmark::ConsoleReporter {
public:
    // The workload's ratio dir80 / z80ex must not exceed max_ratio.
    void set_target(const std::string& workload, double max_ratio);
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // False when a measured workload missed its target.
    bool targets_met() const { return targets_met_; }

private:
    struct timings {
        std::vector<double> repetitions;  // ns per instruction of each run
        double fastest_repetition = -1;   // the "min" statistic, when computed
        // The fastest run: the one least disturbed by the rest of the machine.
        double ns_per_instruction() const;
    };
    std::map<std::string, timings> measured_;  // by benchmark name
    std::vector<std::string> workloads_;       // in the order first seen
    std::map<std::string, double> targets_;
    bool targets_met_ = true;

    void note_workload(const std::string& workload);
};

}  // namespace dir80_bench
