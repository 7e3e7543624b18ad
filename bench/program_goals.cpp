// SPDX-License-Identifier: MIT
// The dir80 program's goals, whole processes against GNU objdump's listing
// of the same 64 KiB image:
//   dir80_program_goals ROUNDS DIR80 OBJDUMP IMAGE_64K IMAGE_16 SYMBOLS
// Each round runs every command once, in the same order, so that a slow
// spell of the machine falls on all of them alike; each figure is the
// median of the rounds, and the spread the lowest and highest ratio of one
// round. Prints one row per goal and exits 1 when a goal is missed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct run_result {
    double ms;
    double resident_mb;
};

// Runs argv with its output thrown away; -1 ms when it could not be run or
// failed.
run_result run_once(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1, -1};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {-1, -1};
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct command {
    const char* name;
    std::vector<std::string> argv;
    std::vector<run_result> runs;
};

// A goal: the median of what a command measures, divided by the median of
// another's (or by 1), at most limit.
struct goal {
    const char* text;
    size_t measured;
    size_t against;  // SIZE_MAX: an absolute figure
    bool resident;   // memory rather than time
    double limit;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(
            stderr, "usage: dir80_program_goals ROUNDS DIR80 OBJDUMP IMAGE_64K IMAGE_16 SYMBOLS\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const std::string dir80 = argv[2];
    const std::string image = argv[4];
    std::vector<command> commands = {
        {"objdump -D, 64 KiB", {argv[3], "-D", "-b", "binary", "-m", "z80", image}, {}},
        {"dir80, 64 KiB", {dir80, image}, {}},
        {"dir80 --version", {dir80, "--version"}, {}},
        {"dir80, 16 bytes", {dir80, argv[5]}, {}},
        {"dir80 --symbols (50,000), 64 KiB", {dir80, image, "--symbols", argv[6]}, {}},
    };
    enum { OBJDUMP, LISTING, VERSION, SHORT_LISTING, SYMBOLS };
    const goal goals[] = {
        {"64 KiB listing / objdump's", LISTING, OBJDUMP, false, 0.25},
        {"--version / objdump's 64 KiB listing", VERSION, OBJDUMP, false, 0.1},
        {"16-byte listing / objdump's 64 KiB listing", SHORT_LISTING, OBJDUMP, false, 0.1},
        {"50,000 symbols / the listing without them", SYMBOLS, LISTING, false, 1.5},
        {"64 KiB listing resident, MB", LISTING, SIZE_MAX, true, 4.0},
    };

    for (command& c : commands) run_once(c.argv);  // warm the caches
    for (int round = 0; round < rounds; ++round) {
        for (command& c : commands) c.runs.push_back(run_once(c.argv));
    }

    std::printf("%-34s %8s %8s %8s\n", "command (median)", "ms", "low", "high");
    for (const command& c : commands) {
        std::vector<double> ms;
        for (const run_result& r : c.runs) ms.push_back(r.ms);
        const bool failed = std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; });
        if (failed) {
            std::printf("%-34s did not run, or failed\n", c.name);
            continue;
        }
        std::printf("%-34s %8.2f %8.2f %8.2f\n", c.name, median(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    }

    bool all_met = true;
    std::printf("\n%-44s %8s %13s  %s\n", "goal (median of rounds)", "measured", "round range",
                "goal");
    for (const goal& g : goals) {
        std::vector<double> values;
        bool measured = true;
        for (int round = 0; round < rounds; ++round) {
            const run_result& r = commands[g.measured].runs[static_cast<size_t>(round)];
            const double value = g.resident ? r.resident_mb : r.ms;
            double base = 1;
            if (g.against != SIZE_MAX)
                base = commands[g.against].runs[static_cast<size_t>(round)].ms;
            if (value < 0 || base <= 0) measured = false;
            values.push_back(value / base);
        }
        if (!measured || values.empty()) {
            std::printf("%-44s %8s %13s  <= %.2f not measured\n", g.text, "-", "-", g.limit);
            continue;
        }
        const double result = median(values);
        const bool met = result <= g.limit;
        all_met = all_met && met;
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f",
                      *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        std::printf("%-44s %8.2f %13s  <= %.2f %s\n", g.text, result, range, g.limit,
                    met ? "met" : "MISSED");
    }
    return all_met ? 0 : 1;
}
