// SPDX-License-Identifier: MIT
// A console reporter that shows Google Benchmark's aggregates and collects
// the time per instruction of every repetition of the benchmarks named
// "<workload>/dir80" and "<workload>/z80ex". At the end it prints one row
// per workload: the median of each side's repetitions, the ratio of the
// medians, the lowest and highest ratio of one round (the i-th repetitions
// of both sides), and the verdict against the workload's goal.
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
    // ns per instruction of each repetition, in the order they ran, by
    // benchmark name.
    std::map<std::string, std::vector<double>> measured_;
    std::vector<std::string> workloads_;  // in the order first seen
    std::map<std::string, double> targets_;
    bool targets_met_ = true;

    void note_workload(const std::string& workload);
};

}  // namespace dir80_bench
