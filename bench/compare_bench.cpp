// SPDX-License-Identifier: MIT
// dir80 against z80ex_dasm. One iteration is a linear pass over a 64 KiB
// image, one instruction at a time as a host asks for them: through
// libdir80.so's exported entry points, and through libz80ex_dasm, on the same
// bytes with equally cheap memory callbacks. Each side counts its own
// instructions, since the two differ on a few encodings (and dir80 takes
// in-line parameters into restarts under mtx).
#include <benchmark/benchmark.h>
#include <z80ex/z80ex_dasm.h>

#include <cstdint>
#include <string>

#include "dir80.h"
#include "hosts.h"
#include "ratio_table.h"
#include "sample_images.h"

namespace {

using namespace dir80_bench;

constexpr uint32_t IMAGE_SIZE = 65536;

struct image_source {
    const char* name;
    void (*fill)(image&, uint64_t);  // null for a ROM file
    uint64_t seed;
    const char* rom_path;

    bool load(image& out) const {
        return fill ? (fill(out, seed), true) : fill_from_rom(out, rom_path);
    }
};

const image_source RANDOM = {"random", fill_random, 0x5eed0001, nullptr};
const image_source CODE = {"code", fill_code_like, 0x5eed0002, nullptr};
const image_source SPECTRUM = {"opense_rom", nullptr, 0, SPECTRUM_ROM};
const image_source MSX = {"cbios_rom", nullptr, 0, MSX_ROM};
const image_source RESTARTS = {"restarts", fill_restart_rich, 0x5eed0003, nullptr};

struct workload {
    const image_source* source;
    const char* options;  // applied over the load values; "" keeps them
    dir80_get_symbol symbols;
    double target;  // the highest acceptable ratio dir80 / z80ex; 0 for none

    std::string name() const {
        return std::string(source->name) + "/" + (*options ? options : "default");
    }
};

// "nosym,noop,noill" is the closest to what z80ex_dasm prints; the defaults
// add the byte column, the annotations and a host that names addresses.
constexpr char LEAN[] = "nosym,noop,noill";
constexpr double LEAN_TARGET = 0.35;
constexpr double DEFAULT_TARGET = 0.6;
const workload WORKLOADS[] = {
    {&RANDOM, LEAN, no_symbols, LEAN_TARGET},
    {&CODE, LEAN, no_symbols, LEAN_TARGET},
    {&SPECTRUM, LEAN, no_symbols, LEAN_TARGET},
    {&MSX, LEAN, no_symbols, LEAN_TARGET},
    {&RANDOM, "", one_name_in_sixteen, DEFAULT_TARGET},
    {&CODE, "", one_name_in_sixteen, DEFAULT_TARGET},
    {&SPECTRUM, "", one_name_in_sixteen, DEFAULT_TARGET},
    {&MSX, "", one_name_in_sixteen, DEFAULT_TARGET},
    {&RESTARTS, "mtx", one_name_in_sixteen, 0},
};

bool load(const workload& w) {
    if (!w.source->load(memory)) return false;
    const char* message = nullptr;
    vodis_options("sym,op,ill,nomtx", &message);
    vodis_options(w.options, &message);
    int32_t reserved = 0;
    vodis_init(module_read_mem, w.symbols, &reserved);
    return true;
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
    if (!load(w)) {
        state.SkipWithError("cannot read the image's ROM file");
        return;
    }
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
    if (!load(w)) {
        state.SkipWithError("cannot read the image's ROM file");
        return;
    }
    char line[512];
    int64_t instructions = 0;
    for (auto _ : state) instructions = z80ex_pass(line, static_cast<int>(sizeof line));
    report_instructions(state, instructions);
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
              benchmark::RegisterBenchmark((name + "/z80ex").c_str(), bench_z80ex, w)})
            b->Unit(benchmark::kMicrosecond);
        if (w.target > 0) table.set_target(name, w.target);
    }
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return table.targets_met() ? 0 : 1;
}
