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

std::string format_ns(double ns) {
    if (ns < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ns);
    return text;
}

}  // namespace

double ratio_table::timings::ns_per_instruction() const {
    if (fastest_repetition >= 0) return fastest_repetition;
    if (repetitions.empty()) return -1;
    return *std::min_element(repetitions.begin(), repetitions.end());
}

void ratio_table::set_target(const std::string& workload, double max_ratio) {
    targets_[workload] = max_ratio;
    note_workload(workload);
}

void ratio_table::note_workload(const std::string& workload) {
    if (std::find(workloads_.begin(), workloads_.end(), workload) == workloads_.end())
        workloads_.push_back(workload);
}

void ratio_table::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        const std::string name = run.run_name.function_name;
        const size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        note_workload(name.substr(0, slash));
        timings& t = measured_[name];
        if (run.run_type == Run::RT_Iteration)
            t.repetitions.push_back(dir80_bench::ns_per_instruction(run));
        else if (run.aggregate_name == "min")
            t.fastest_repetition = dir80_bench::ns_per_instruction(run);
    }
}

void ratio_table::Finalize() {
    std::ostream& out = GetOutputStream();
    char row[160];
    std::snprintf(row, sizeof row, "\n%-34s %12s %12s %8s  %s\n", "workload", "dir80 ns/in",
                  "z80ex ns/in", "ratio", "target");
    out << row;
    for (const std::string& workload : workloads_) {
        const auto time_of = [&](const char* disassembler) {
            const auto found = measured_.find(workload + "/" + disassembler);
            return found == measured_.end() ? -1.0 : found->second.ns_per_instruction();
        };
        const double module_ns = time_of(DIR80);
        const double z80ex_ns = time_of(Z80EX);
        const bool measured = module_ns > 0 && z80ex_ns > 0;
        const double ratio = measured ? module_ns / z80ex_ns : -1;

        std::string verdict = "-";
        const auto target = targets_.find(workload);
        if (target != targets_.end()) {
            const bool met = measured && ratio <= target->second;
            if (measured && !met) targets_met_ = false;
            char text[48];
            std::snprintf(text, sizeof text, "<= %.2f %s", target->second,
                          !measured ? "not measured"
                          : met     ? "met"
                                    : "MISSED");
            verdict = text;
        }
        char ratio_text[16] = "-";
        if (measured) std::snprintf(ratio_text, sizeof ratio_text, "%.2f", ratio);
        std::snprintf(row, sizeof row, "%-34s %12s %12s %8s  %s\n", workload.c_str(),
                      format_ns(module_ns).c_str(), format_ns(z80ex_ns).c_str(), ratio_text,
                      verdict.c_str());
        out << row;
    }
    out.flush();
}

}  // namespace dir80_bench
