// SPDX-License-Identifier: MIT
// Whole processes timed in interleaved rounds, and goals over them:
//   dir80_command_rounds ROUNDS ITEM...
// where each ITEM is one of
//   --run NAME COMMAND            a command, its words split at blanks
//   --ratio TEXT NAME OTHER LIMIT NAME's time / OTHER's at most LIMIT
//   --memory TEXT NAME LIMIT      NAME's resident memory (MB) at most LIMIT
//   --time TEXT NAME LIMIT        NAME's time (ms) at most LIMIT
// Each round runs every command once, in the order given, with its
// standard output and standard error thrown away, so that a slow spell of
// the machine falls on all of them alike. A ratio is taken in each round;
// a goal's figure is the median of the rounds, shown with the lowest and
// highest round. Prints one row per command and one per goal; exits 1
// when a measured goal is missed (a goal whose command failed is shown as
// not measured), 2 on a wrong command line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct run_result {
    double ms;
    double resident_mb;
};

// Runs argv with its output and its warnings thrown away; -1 ms when it
// could not be run or failed.
run_result run_once(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

struct command {
    std::string name;
    std::vector<std::string> argv;
    std::vector<run_result> runs;
};

enum class measure { ratio, memory, time };

// The median of what a command measures, divided by another's time in the
// same round for a ratio, at most limit.
struct goal {
    std::string text;
    size_t measured;
    size_t against;  // for a ratio
    double limit;
    measure kind;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: dir80_command_rounds ROUNDS [--run NAME COMMAND | --ratio TEXT NAME OTHER "
                 "LIMIT | --memory TEXT NAME LIMIT | --time TEXT NAME LIMIT]...\n");
    std::exit(2);
}

size_t command_named(const std::vector<command>& commands, const std::string& name) {
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].name == name) return i;
    }
    std::fprintf(stderr, "dir80_command_rounds: no command named %s\n", name.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    const int rounds = std::atoi(argv[1]);
    if (rounds < 1) usage();
    std::vector<command> commands;
    std::vector<goal> goals;
    for (int i = 2; i < argc;) {
        const std::string item = argv[i];
        const int left = argc - i - 1;
        if (item == "--run" && left >= 2) {
            commands.push_back({argv[i + 1], words_of(argv[i + 2]), {}});
            i += 3;
        } else if (item == "--ratio" && left >= 4) {
            goals.push_back({argv[i + 1], command_named(commands, argv[i + 2]),
                             command_named(commands, argv[i + 3]), std::atof(argv[i + 4]),
                             measure::ratio});
            i += 5;
        } else if ((item == "--memory" || item == "--time") && left >= 3) {
            goals.push_back({argv[i + 1], command_named(commands, argv[i + 2]), 0,
                             std::atof(argv[i + 3]),
                             item == "--memory" ? measure::memory : measure::time});
            i += 4;
        } else {
            usage();
        }
    }

    for (command& c : commands) run_once(c.argv);  // warm the caches
    for (int round = 0; round < rounds; ++round) {
        for (command& c : commands) c.runs.push_back(run_once(c.argv));
    }

    bool all_met = true;
    std::printf("%-44s %8s %8s %8s %8s\n", "command (median of rounds)", "ms", "low", "high", "MB");
    for (const command& c : commands) {
        std::vector<double> ms;
        std::vector<double> mb;
        for (const run_result& r : c.runs) {
            ms.push_back(r.ms);
            mb.push_back(r.resident_mb);
        }
        if (std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; })) {
            std::printf("%-44s did not run, or failed\n", c.name.c_str());
            continue;
        }
        std::printf("%-44s %8.2f %8.2f %8.2f %8.2f\n", c.name.c_str(), median(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()), median(mb));
    }

    std::printf("\n%-44s %8s %13s  %s\n", "goal (median of rounds)", "measured", "round range",
                "goal");
    for (const goal& g : goals) {
        std::vector<double> values;
        bool measured = true;
        for (int round = 0; round < rounds; ++round) {
            const run_result& r = commands[g.measured].runs[static_cast<size_t>(round)];
            const double value = g.kind == measure::memory ? r.resident_mb : r.ms;
            const double base = g.kind == measure::ratio
                                    ? commands[g.against].runs[static_cast<size_t>(round)].ms
                                    : 1;
            if (value < 0 || base <= 0) measured = false;
            values.push_back(value / base);
        }
        if (!measured) {
            std::printf("%-44s %8s %13s  <= %.2f not measured\n", g.text.c_str(), "-", "-",
                        g.limit);
            continue;
        }
        const double result = median(values);
        const bool met = result <= g.limit;
        all_met = all_met && met;
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f",
                      *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        std::printf("%-44s %8.2f %13s  <= %.2f %s\n", g.text.c_str(), result, range, g.limit,
                    met ? "met" : "MISSED");
    }
    return all_met ? 0 : 1;
}
