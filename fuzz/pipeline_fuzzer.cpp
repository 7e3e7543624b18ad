// SPDX-License-Identifier: MIT
// libFuzzer target: the whole dir80 program, in process, on a fuzzed image,
// symbol file and command line: reading the inputs, tracing, labels, the
// listing and the source writers. The program's main is built into this
// target under another name (fuzz/CMakeLists.txt); its files live in a
// scratch folder, and the module is the one the build made.
//
// Input format, each field little-endian and zero where the input ends:
//
//   flags:u8    bit 0 --asm, 1 --refs, 2 --no-bytes, 3 --no-names,
//               4 --no-annotations, 5 --mtx, 6 --data-labels, 7 a symbol file
//   layout:u8   bits 0-1 the image: binary at --origin, binary FILE@ORIGIN,
//               Intel HEX text, two binary files (the rest split in half);
//               bits 2-3 the range: none, --start, --start --end,
//               --start --length; bit 4 --symbol-reach; bits 5-7 how many
//               --entry
//   extra:u8    bit 0 --options TEXT, bit 1 --format binary, 2 --write-symbols,
//               3 --write-ctl, 4 --no-guess, 5 --no-xrefs, 6 --linear,
//               7 --html instead of -o
//   origin:u16 second_origin:u16 start:u16 end_or_length:u16 reach:u16
//   entries:u16 each
//   options text: length:u8 text      (with extra bit 0)
//   symbol file:  length:u16 text     (with flags bit 7)
//   the rest: the image file's content
//
// The run must end with status 0, 1 or 2; every line on standard error is
// one of dir80's own ("dir80: ...", no internal error, at most a terminal
// line of user text); a failed run writes no file, a successful one writes
// every output it was asked for, and every line of source is short enough
// for the assemblers. A traced run that succeeds is traced three times
// more, as a listing: with more roots (entries after its own, an execution
// map of addresses taken from the image, then an emulated run too), every
// instruction of the listing with fewer roots must still be one.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dir80.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/message_checks.h"
#include "inputs/file_reading.h"

// tools/dir80/main.cpp's main.
int dir80_main(int argc, char** argv);

namespace {

using dir80_fuzz::broken;

// Both assemblers take lines shorter than this.
constexpr size_t SOURCE_LINE_LIMIT = 250;

std::filesystem::path scratch;
decltype(&vodis_options) module_options = nullptr;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) broken("cannot write the scratch file " + path.string());
}

void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

struct run_result {
    int status;
    std::string errors;
};

run_result run_program(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "dir80");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream errors;
    std::streambuf* const saved = std::cerr.rdbuf(errors.rdbuf());
    const int status = dir80_main(static_cast<int>(arguments.size()), argv.data());
    std::cerr.rdbuf(saved);
    return {status, errors.str()};
}

void check_errors(const std::string& errors) {
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("dir80: ", 0) != 0) broken("a line on standard error: " + line);
        if (line.rfind("dir80: internal error", 0) == 0) broken(line);
        const std::string scratch_name = scratch.string();
        std::string shown = line;
        for (size_t at; (at = shown.find(scratch_name)) != std::string::npos;)
            shown.replace(at, scratch_name.size(), "DIR");
        if (shown.size() > dir80_fuzz::MESSAGE_LIMIT) broken("a long message: " + shown);
    }
}

// The instruction starts of a listing with a byte column: "4000  @3a0080   ld ...".
std::vector<bool> instruction_starts(const std::filesystem::path& file) {
    std::vector<bool> starts(0x10000, false);
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 8 || line[4] != ' ' || line[5] != ' ' || line[6] != '@') continue;
        const size_t text = line.find_first_not_of(' ', line.find(' ', 6));
        if (text == std::string::npos) continue;
        const std::string word = line.substr(text, line.find(' ', text) - text);
        if (word == "db" || word == "dw" || word == "ds") continue;
        starts[std::stoul(line.substr(0, 4), nullptr, 16)] = true;
    }
    return starts;
}

// Adding roots never takes an instruction away: the listing with the
// entries alone against one with an execution map, and one emulated too.
void check_more_roots(const std::vector<std::string>& traced, const std::string& image) {
    const std::filesystem::path fewer = scratch / "fewer.lst";
    const std::filesystem::path more = scratch / "more.lst";
    const std::filesystem::path map = scratch / "more.map";
    std::string addresses;
    for (size_t i = 0; i + 1 < image.size() && i < 64; i += 4) {
        const auto low = static_cast<uint8_t>(image[i]);
        const auto high = static_cast<uint8_t>(image[i + 1]);
        addresses += hex(static_cast<uint32_t>(low | high << 8)) + "\n";
    }
    write_file(map, addresses);
    std::vector<std::string> base = traced;
    base.insert(base.end(), {"-o", fewer.string()});
    const char* message = nullptr;
    module_options("sym,op,ill,nomtx", &message);
    dir80_host::forget_files_read();
    if (run_program(base).status != 0) broken("the traced listing failed where the run did not");
    const std::vector<bool> before = instruction_starts(fewer);
    // Entries after the run's own: every seventh line of its listing, in
    // instructions and in data alike, all of them loaded.
    std::vector<std::string> entries;
    std::ifstream listed(fewer);
    size_t line_number = 0;
    for (std::string line; std::getline(listed, line) && entries.size() < 16;) {
        if (line.size() < 6 || line[4] != ' ' || ++line_number % 7 != 0) continue;
        entries.insert(entries.end(), {"--entry", "0x" + line.substr(0, 4)});
    }
    const std::pair<const char*, std::vector<std::string>> extras[] = {
        {"more entries", entries},
        {"an execution map", {"--execution-map", map.string()}},
        {"an execution map and --emulate",
         {"--execution-map", map.string(), "--emulate", "--emulate-for", "20000"}},
    };
    for (const auto& [name, extra] : extras) {
        if (extra.empty()) continue;
        std::vector<std::string> args = traced;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-o", more.string()});
        module_options("sym,op,ill,nomtx", &message);
        dir80_host::forget_files_read();
        const run_result result = run_program(args);
        if (std::getenv("DIR80_FUZZ_TRACE")) {
            std::fprintf(stderr, "  with %s: exit %d\n", name, result.status);
        }
        if (result.status != 0) continue;  // an entry outside the image is the user's error
        const std::vector<bool> after = instruction_starts(more);
        for (uint32_t address = 0; address < before.size(); ++address) {
            if (before[address] && !after[address]) {
                broken("the instruction at " + hex(address) + " is lost with " + name);
            }
        }
    }
}

void check_source(const std::filesystem::path& file) {
    std::ifstream in(file);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.size() >= SOURCE_LINE_LIMIT)
            broken("source line " + std::to_string(number) + " has " + std::to_string(line.size()) +
                   " characters");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // TMPDIR if set, as scripts/fuzz sets it.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dir80-pipeline-XXXXXX").string();
    if (!mkdtemp(pattern.data())) broken("cannot make a scratch folder");
    scratch = pattern;
    std::atexit(remove_scratch);
    // Held open for the whole process, so that the program's own load and
    // unload of the module only count references and the module's
    // instrumented code stays mapped.
    void* module = dlopen(DIR80_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) broken(std::string("cannot load the module: ") + dlerror());
    module_options = reinterpret_cast<decltype(&vodis_options)>(dlsym(module, "vodis_options"));
    if (!module_options) broken("the module has no vodis_options");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir80_fuzz::fuzz_input in(data, size);
    const uint8_t flags = in.u8_or(0);
    const uint8_t layout = in.u8_or(0);
    const uint8_t extra = in.u8_or(0);
    const uint16_t origin = in.u16_or(0);
    const uint16_t second_origin = in.u16_or(0);
    const uint16_t start = in.u16_or(0);
    const uint16_t end_or_length = in.u16_or(0);
    const uint16_t reach = in.u16_or(0);

    std::vector<std::string> args;
    const unsigned entry_count = layout >> 5;
    for (unsigned i = 0; i < entry_count; ++i)
        args.insert(args.end(), {"--entry", hex(in.u16_or(0))});
    // What the analysis depends on, for the runs with more roots.
    std::vector<std::string> traced = args;
    if (flags & 0x20) traced.push_back("--mtx");
    if (extra & 0x10) traced.push_back("--no-guess");
    if (extra & 2) traced.insert(traced.end(), {"--format", "binary"});
    if (extra & 1) args.insert(args.end(), {"--options", in.bytes(in.u8_or(0))});
    if (extra & 2) args.insert(args.end(), {"--format", "binary"});
    const char* const switches[] = {"--asm",        "--refs",           "--no-bytes",
                                    "--no-names",   "--no-annotations", "--mtx",
                                    "--data-labels"};
    for (unsigned bit = 0; bit < 7; ++bit) {
        if (flags & (1u << bit)) args.push_back(switches[bit]);
    }
    if (flags & 0x80) {
        const std::filesystem::path symbols = scratch / "labels.sym";
        write_file(symbols, in.bytes(in.u16_or(0)));
        args.insert(args.end(), {"--symbols", symbols.string()});
    }
    switch ((layout >> 2) & 3) {
        case 1:
            args.insert(args.end(), {"--start", hex(start)});
            break;
        case 2:
            args.insert(args.end(), {"--start", hex(start), "--end", hex(end_or_length)});
            break;
        case 3:
            args.insert(args.end(), {"--start", hex(start), "--length", hex(end_or_length)});
            break;
        default:
            break;
    }
    if (layout & 0x10) args.insert(args.end(), {"--symbol-reach", hex(reach)});

    // The inputs go first, where no option that takes values can take them.
    const std::string image = in.rest();
    std::vector<std::string> inputs;
    const std::filesystem::path binary = scratch / "image.bin";
    switch (layout & 3) {
        case 0:
            write_file(binary, image);
            inputs = {binary.string(), "--origin", hex(origin)};
            break;
        case 1:
            write_file(binary, image);
            inputs = {binary.string() + "@" + hex(origin)};
            break;
        case 2: {
            const std::filesystem::path records = scratch / "image.hex";
            write_file(records, image);
            inputs = {records.string()};
            break;
        }
        default: {
            const std::filesystem::path second = scratch / "second.bin";
            write_file(binary, image.substr(0, image.size() / 2));
            write_file(second, image.substr(image.size() / 2));
            inputs = {binary.string() + "@" + hex(origin),
                      second.string() + "@" + hex(second_origin)};
            break;
        }
    }
    args.insert(args.begin(), inputs.begin(), inputs.end());
    traced.insert(traced.begin(), inputs.begin(), inputs.end());
    traced.insert(traced.end(), {"--module", DIR80_MODULE_PATH});
    // Every output the run is asked for, none of them there before it.
    std::vector<std::filesystem::path> outputs = {scratch /
                                                  (extra & 0x80 ? "page.html" : "output.txt")};
    args.insert(args.end(), {extra & 0x80 ? "--html" : "-o", outputs[0].string()});
    if (extra & 4) outputs.push_back(scratch / "labels_out.sym");
    if (extra & 4) args.insert(args.end(), {"--write-symbols", outputs.back().string()});
    if (extra & 8) outputs.push_back(scratch / "analysis.ctl");
    if (extra & 8) args.insert(args.end(), {"--write-ctl", outputs.back().string()});
    const char* const more_switches[] = {"--no-guess", "--no-xrefs", "--linear"};
    for (unsigned bit = 4; bit < 7; ++bit) {
        if (extra & (1u << bit)) args.push_back(more_switches[bit - 4]);
    }
    for (const std::filesystem::path& output : outputs) std::filesystem::remove(output);
    args.insert(args.end(), {"--module", DIR80_MODULE_PATH});

    // Each run of the program starts in a fresh process, with the module's
    // flags at their load values.
    const char* message = nullptr;
    module_options("sym,op,ill,nomtx", &message);
    dir80_host::forget_files_read();
    const run_result result = run_program(args);
    // Set DIR80_FUZZ_TRACE to see each run while replaying inputs.
    if (std::getenv("DIR80_FUZZ_TRACE")) {
        for (const std::string& a : args) std::fprintf(stderr, "%s ", a.c_str());
        std::fprintf(stderr, "\n  exit %d\n%s", result.status, result.errors.c_str());
    }
    check_errors(result.errors);
    size_t written = 0;
    for (const std::filesystem::path& output : outputs) written += std::filesystem::exists(output);
    if (result.status == 0) {
        if (written != outputs.size()) broken("a successful run left out an output");
        if ((flags & 1) && !(extra & 0x80)) check_source(outputs[0]);
        if (entry_count > 0) check_more_roots(traced, image);
    } else if (result.status == 1 || result.status == 2) {
        if (written != 0) broken("a failed run wrote an output");
        if (result.errors.empty()) broken("a failed run said nothing");
    } else {
        broken("exit status " + std::to_string(result.status));
    }
    return 0;
}
