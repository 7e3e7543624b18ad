// SPDX-License-Identifier: MIT
// dir80 against z80ex_dasm. One iteration is a linear pass over a 64 KiB
// image, one instruction at a time as a host asks for them: through
// libdir80.so's exported entry points, and through libz80ex_dasm, on the same
// bytes with equally cheap memory callbacks. Each side counts its own
// instructions, since the two differ on a few encodings (and dir80 takes
// in-line parameters into restarts under mtx).
#include <benchmark/benchmark.h>
#include <z80ex/z80ex_dasm.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dir80.h"
#include "hosts.h"
#include "ratio_table.h"
#include "sample_images.h"

namespace {

using namespace dir80_bench;

constexpr uint32_t IMAGE_SIZE = 65536;

struct workload {
    const char* image_name;
    void (*fill)(image&, uint64_t);
    uint64_t seed;
    const char* options;  // applied over the load values; "" keeps them
    dir80_get_symbol symbols;
    double target;  // the highest acceptable ratio dir80 / z80ex; 0 for none

    std::string name() const {
        return std::string(image_name) + "/" + (*options ? options : "default");
    }
};

// "nosym,noop,noill" is the closest to what z80ex_dasm prints.
const workload WORKLOADS[] = {
    {"random", fill_random, 0x5eed0001, "nosym,noop,noill", no_symbols, 0.5},
    {"code", fill_code_like, 0x5eed0002, "nosym,noop,noill", no_symbols, 0.5},
    {"random", fill_random, 0x5eed0001, "", one_name_in_sixteen, 1.0},
    {"code", fill_code_like, 0x5eed0002, "", one_name_in_sixteen, 1.0},
    {"restarts", fill_restart_rich, 0x5eed0003, "mtx", one_name_in_sixteen, 0},
};

void load(const workload& w) {
    w.fill(memory, w.seed);
    const char* message = nullptr;
    vodis_options("sym,op,ill,nomtx", &message);
    vodis_options(w.options, &message);
    int32_t reserved = 0;
    vodis_init(module_read_mem, w.symbols, &reserved);
}

// Instructions in one pass, or -1 when a call failed.
int64_t module_pass(char* line) {
    int64_t instructions = 0;
    for (uint32_t address = 0; address < IMAGE_SIZE; ++instructions) {
        int32_t length;
        if (!vodis_disassemble(address, &length, line)) return -1;
        benchmark::DoNotOptimize(line);
        address += static_cast<uint32_t>(length);
    }
    return instructions;
}

int64_t z80ex_pass(char* line, int size) {
    int64_t instructions = 0;
    for (uint32_t address = 0; address < IMAGE_SIZE; ++instructions) {
        int t_states;
        int t_states2;
        const int length = z80ex_dasm(line, size, 0, &t_states, &t_states2, z80ex_read_byte,
                                      static_cast<uint16_t>(address), nullptr);
        benchmark::DoNotOptimize(line);
        address += static_cast<uint32_t>(length);
    }
    return instructions;
}

void report_instructions(benchmark::State& state, int64_t instructions) {
    const auto count = static_cast<double>(instructions);
    state.counters["instructions"] = count;
    // Shown as seconds per instruction: "12.3n" is 12.3 ns.
    state.counters["time/insn"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void bench_module(benchmark::State& state, const workload& w) {
    load(w);
    char line[512];
    int64_t instructions = 0;
    for (auto _ : state) instructions = module_pass(line);
    if (instructions < 0) {
        state.SkipWithError("vodis_disassemble failed");
        return;
    }
    report_instructions(state, instructions);
}

void bench_z80ex(benchmark::State& state, const workload& w) {
    load(w);
    char line[512];
    int64_t instructions = 0;
    for (auto _ : state) instructions = z80ex_pass(line, static_cast<int>(sizeof line));
    report_instructions(state, instructions);
}

double fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    ratio_table table;
    for (const workload& w : WORKLOADS) {
        const std::string name = w.name();
        for (benchmark::internal::Benchmark* b :
             {benchmark::RegisterBenchmark((name + "/dir80").c_str(), bench_module, w),
              benchmark::RegisterBenchmark((name + "/z80ex").c_str(), bench_z80ex, w)}) {
            // The fastest repetition is the one least disturbed by the rest
            // of the machine.
            b->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
        }
        if (w.target > 0) table.set_target(name, w.target);
    }
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return table.targets_met() ? 0 : 1;
}
