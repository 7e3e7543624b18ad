#include "command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "errors.h"
#include "numbers.h"
#include "option_words.h"

namespace dir80_host {

namespace {

constexpr const char* FOOTER =
    R"(Numbers: hexadecimal as 0x4000, $4000 or 4000h, or decimal (16384).

Inputs: files named .hex, .ihx, .ihex or .ihe are Intel HEX, others raw
binary loaded at --origin; FILE@ORIGIN gives one binary file its own origin.
All inputs form one 64 KiB image and must not overlap. Bytes not loaded are
unreadable to the disassembler: listing skips them, and an instruction that
runs into them is shown as "; cannot decode".

Symbol files: lines NAME EQU VALUE (pasmo), NAME: equ $VALUE (z80asm) or
NAME = VALUE; ";" starts a comment. An address is named by the nearest symbol
at or below it within --symbol-reach bytes, as name+0x0005.

Tracing: --entry ADDR follows the code from ADDR: instructions in order and
every jump, call and restart target the module reports, until jp, jr, ret,
reti, retn or jp (hl) ends the path. Bytes no path reaches are listed as db
lines. Targets that no symbol names get labels call_XXXX or jump_XXXX, and
with --data-labels the values of register-pair loads get data_XXXX.

Assembler source: --asm writes source that pasmo and z80asm assemble into
the same bytes, tracing from --entry or decoding the range in turn. Where an
instruction's text would assemble differently, its bytes are written as db
with the text in a comment.

Module options: --options TEXT is applied after the shortcut flags, so its
words win; an unknown word ends the run with the module's message.

Output: one line per instruction, the address in hexadecimal, two blanks and
the module's text. --refs appends code=0x.... (where a jump, call or restart
goes) and data=0x.... (what a register-pair load loads), from column 49.

Exit status: 0 listed; 1 a file, the module or the output cannot be used;
2 a bad command line, option text or address range.)";

uint32_t number_of(const std::string& flag, const std::string& text) {
    const std::optional<uint32_t> value = parse_number(text);
    if (!value) {
        throw usage_error(flag + ": '" + text +
                          "' is not a number (write 0x4000, $4000, 4000h or 16384)");
    }
    return *value;
}

std::optional<uint32_t> optional_address(const std::string& flag, const std::string& text) {
    if (text.empty()) return std::nullopt;
    const uint32_t value = number_of(flag, text);
    if (value > 0xffff) {
        throw usage_error(flag + " " + hex16(value) +
                          " lies outside the 64 KiB address space (0x0000-0xffff)");
    }
    return value;
}

std::optional<uint32_t> optional_count(const std::string& flag, const std::string& text,
                                       uint32_t limit) {
    if (text.empty()) return std::nullopt;
    const uint32_t value = number_of(flag, text);
    if (value > limit) throw usage_error(flag + " " + text + " is above " + std::to_string(limit));
    return value;
}

}  // namespace

command_line parse_command_line(int argc, const char* const* argv) {
    CLI::App app{"dir80: lists Z80 machine code as assembly, through the dir80 module.", "dir80"};
    app.footer(FOOTER);
    app.set_version_flag("--version", "dir80 " DIR80_VERSION, "Show the version and exit");
    app.get_formatter()->column_width(30);

    std::vector<std::string> input_arguments;
    std::string format = "auto";
    std::string origin, start, end, length, reach;
    std::vector<std::string> entries;
    bool no_bytes = false, no_names = false, no_annotations = false, mtx = false;
    std::string option_text;
    settings result;

    app.add_option("inputs", input_arguments, "Input files: Intel HEX or binary, FILE@ORIGIN")
        ->type_name("FILE");
    app.add_option("--format", format, "Input format: auto (by file name), binary or ihex")
        ->check(CLI::IsMember({"auto", "binary", "ihex"}))
        ->type_name("FORMAT");
    app.add_option("--origin", origin, "Load address of binary inputs (default 0)")
        ->type_name("ADDR");
    app.add_option("-s,--symbols", result.symbol_files, "Label file to name addresses by")
        ->type_name("FILE");
    app.add_option("--symbol-reach", reach,
                   "Name addresses up to N bytes above a symbol (default 0)")
        ->type_name("N");
    app.add_option("--start", start, "First address to list (default: the image's first)")
        ->type_name("ADDR");
    auto* end_option =
        app.add_option("--end", end, "Last address to list (default: the image's last)")
            ->type_name("ADDR");
    app.add_option("--length", length, "Number of bytes to list from --start")
        ->type_name("N")
        ->excludes(end_option);
    app.add_option("--entry", entries, "Trace code from ADDR (repeatable); the rest is data")
        ->type_name("ADDR");
    app.add_flag("--data-labels", result.data_labels,
                 "Label what register-pair loads load, as data_XXXX");
    auto* assembly_flag =
        app.add_flag("--asm", result.assembly, "Write assembler source, not a listing");
    app.add_flag("--refs", result.listing.references,
                 "Append each instruction's code and data reference")
        ->excludes(assembly_flag);
    app.add_option("-o,--output", result.output_file,
                   "Write the listing or source to FILE, not standard output")
        ->type_name("FILE");
    app.add_option("--options", option_text,
                   "Module option words (sym nosym op noop ill noill mtx nomtx)")
        ->type_name("TEXT");
    app.add_flag("--no-bytes", no_bytes, "Leave out the byte column (option noop)");
    app.add_flag("--no-names", no_names, "Show addresses in hexadecimal only (option nosym)");
    app.add_flag("--no-annotations", no_annotations,
                 "Leave out notes on unusual encodings (option noill)");
    app.add_flag("--mtx", mtx, "Decode restarts' in-line parameters (option mtx)");
    app.add_option("--module", result.module_path,
                   "Module to load (default: the one built beside dir80)")
        ->type_name("PATH");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::ParseError& e) {
        std::cerr << "dir80: " << e.what() << " (see --help)\n";
        return {std::nullopt, EXIT_USAGE_ERROR};
    }

    if (input_arguments.empty()) throw usage_error("no input file given (see --help)");
    for (const std::string& argument : input_arguments) {
        result.inputs.push_back(parse_input_argument(argument));
    }
    if (format == "binary") result.format = input_format::binary;
    if (format == "ihex") result.format = input_format::intel_hex;
    result.origin = optional_address("--origin", origin).value_or(0);
    result.symbol_reach = optional_count("--symbol-reach", reach, 0xffff).value_or(0);
    result.range.start = optional_address("--start", start);
    result.range.end = optional_address("--end", end);
    result.range.length = optional_count("--length", length, memory_image::SIZE);
    for (const std::string& entry : entries) {
        const std::optional<uint32_t> address = optional_address("--entry", entry);
        if (!address) throw usage_error("--entry: no address given");
        result.entries.push_back(*address);
    }
    if (result.data_labels && result.entries.empty() && !result.assembly) {
        throw usage_error("--data-labels needs --entry or --asm, which make labels");
    }

    std::string words;
    for (const auto& [on, word] : {std::pair{no_bytes, "noop"}, std::pair{no_names, "nosym"},
                                   std::pair{no_annotations, "noill"}, std::pair{mtx, "mtx"}}) {
        if (on) words += std::string(words.empty() ? "" : ",") + word;
    }
    if (!option_text.empty()) words += (words.empty() ? "" : ",") + option_text;
    // Source has no byte column, whatever the options say.
    if (result.assembly) words += std::string(words.empty() ? "" : ",") + "noop";
    result.module_options = words;
    result.listing.byte_column = option_after(words, "op", "noop", true);
    result.restart_parameters = option_after(words, "mtx", "nomtx", false);
    return {result, 0};
}

}  // namespace dir80_host
