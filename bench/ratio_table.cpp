// SPDX-License-Identifier: MIT
#include "ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace dir80_bench {

namespace {

constexpr char DIR80[] = "dir80";
constexpr char Z80EX[] = "z80ex";

// CPU time of one pass over the image, divided by the instructions in it.
double ns_per_instruction(const benchmark::BenchmarkReporter::Run& run) {
    const auto found = run.counters.find("instructions");
    if (found == run.counters.end() || found->second.value <= 0) return -1;
    const double pass_ns =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    return pass_ns / found->second.value;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string format(const char* pattern, double value) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

void ratio_table::set_target(const std::string& workload, double max_ratio) {
    targets_[workload] = max_ratio;
    note_workload(workload);
}

void ratio_table::note_workload(const std::string& workload) {
    if (std::find(workloads_.begin(), workloads_.end(), workload) == workloads_.end())
        workloads_.push_back(workload);
}

void ratio_table::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate) aggregates.push_back(run);
        if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
        const std::string name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        note_workload(name.substr(0, slash));
        measured_[name].push_back(dir80_bench::ns_per_instruction(run));
    }
    // A single run has no aggregates: show the run itself.
    ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
}

void ratio_table::Finalize() {
    std::ostream& out = GetOutputStream();
    char row[200];
    std::snprintf(row, sizeof row, "\n%-30s %11s %11s %7s %13s  %s\n", "workload (median)",
                  "dir80 ns/in", "z80ex ns/in", "ratio", "round ratios", "goal");
    out << row;
    for (const std::string& workload : workloads_) {
        const auto found_module = measured_.find(workload + "/" + DIR80);
        const auto found_z80ex = measured_.find(workload + "/" + Z80EX);
        const std::vector<double> none;
        const std::vector<double>& module =
            found_module == measured_.end() ? none : found_module->second;
        const std::vector<double>& z80ex =
            found_z80ex == measured_.end() ? none : found_z80ex->second;
        // A workload the filter left out.
        if (module.empty() && z80ex.empty()) continue;
        const double module_ns = median(module);
        const double z80ex_ns = median(z80ex);
        const bool measured = module_ns > 0 && z80ex_ns > 0;
        const double ratio = measured ? module_ns / z80ex_ns : -1;

        std::vector<double> round_ratios;
        for (size_t i = 0; i < module.size() && i < z80ex.size(); ++i)
            if (module[i] > 0 && z80ex[i] > 0) round_ratios.push_back(module[i] / z80ex[i]);
        std::string spread = "-";
        if (!round_ratios.empty()) {
            const auto [low, high] = std::minmax_element(round_ratios.begin(), round_ratios.end());
            spread = format("%.2f", *low) + "-" + format("%.2f", *high);
        }

        std::string verdict = "-";
        const auto target = targets_.find(workload);
        if (target != targets_.end()) {
            const bool met = measured && ratio <= target->second;
            if (measured && !met) targets_met_ = false;
            verdict = "<= " + format("%.2f", target->second) +
                      (!measured ? " not measured"
                       : met     ? " met"
                                 : " MISSED");
        }
        std::snprintf(row, sizeof row, "%-30s %11s %11s %7s %13s  %s\n", workload.c_str(),
                      format("%.1f", module_ns).c_str(), format("%.1f", z80ex_ns).c_str(),
                      format("%.2f", ratio).c_str(), spread.c_str(), verdict.c_str());
        out << row;
    }
    out.flush();
}

}  // namespace dir80_bench
