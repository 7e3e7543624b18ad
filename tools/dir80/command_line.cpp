// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "analysis/bank_helpers.h"
#include "analysis/dispatch_rules.h"
#include "analysis/inline_rules.h"
#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "option_conventions.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr const char* FOOTER =
    R"(Numbers: hexadecimal as 0x4000, $4000 or 4000h, or decimal (16384).

Inputs: the format follows the file's name and content, or --format:
  .hex .ihx .ihex .ihe   Intel HEX, at its records' addresses
  .com                   CP/M program at 0x0100, entry 0x0100, BDOS calls noted;
                         --format cpm reads Intel HEX records as one (sdcc's .ihx)
  .rom .mx1 .mx2 "AB..." MSX cartridge at 0x4000 (or 0x8000); its header's
                         INIT, STATEMENT and DEVICE are entries; "CD...": the
                         MSX2 SUB-ROM at 0x0000; --format msx without a
                         header: an MSX BIOS at 0x0000; past 32 KiB (or with
                         --mapper) a MegaROM in banks (below)
  .sms .gg               Master System or Game Gear ROM at 0x0000; past 48
                         KiB in the Sega mapper's banks; the reset, 0x0038
                         and 0x0066 are entries; its "TMR SEGA" header's
                         checksum and size are checked
  .bin 0xfe...           MSX BLOAD file at its start, entered at its
                         execution address
  snapshots              .sna .z80 .szx, read through libspectrum: RAM
                         as the processor saw it (0x4000-0xffff; on 128K
                         machines all eight banks, or --page N for one);
                         PC and the IM 2 routine are entries; --rom FILE adds
                         the ROM at 0x0000
  tapes                  .tap .tzx, through libspectrum: loaded on the
                         emulated Spectrum through their own loaders where
                         a ROM is there (--rom, or Debian's opense-basic);
                         else (--no-load) every CODE file at its header's
                         address, or the blocks --tape-block N[@ADDR]
                         selects; BASIC's USR n is an entry; --list-blocks
                         lists the blocks
  anything else          raw binary at --origin, or FILE@ORIGIN
All inputs form one 64 KiB image and must not overlap. Bytes not loaded are
unreadable to the disassembler: listing skips them, and an instruction that
runs into them is shown as "; cannot decode". An input - is standard input:
Intel HEX, snapshots and tapes show in its content; binary needs --format
binary or --origin. No file is read past 16 MiB (a binary input past 64 KiB);
a larger file, a device such as /dev/zero or an endless pipe is refused.

Banks: a program larger than 64 KiB (an MSX MegaROM, a Master System ROM, a
128K snapshot) is its banks and the slots they switch into. A slot that
lists one bank is fixed and written plainly; the banks of a switched slot
are traced each by itself, their addresses written BB:AAAA (03:8123) in the
listing, the source, control files (03:$8123), symbol files (03:8123 NAME)
and the page. --mapper ascii8, ascii16, konami or konami-scc says a
MegaROM's mapper; without it, the code's stores to each mapper's switching
addresses tell, and a note says which. A path that writes a constant to the
mapper (ld a,3; ld (0x7000),a) or to port 0x7ffd (out (c),a) goes on in the
bank it mapped; elsewhere a jump into a switched slot stops with a note.
Routines that switch banks for their callers are recognised, or given by
--bank-call [BANK:]ADDR:FORM (control file: @ ADDR bank-call=FORM): FORM
a,hl (the bank in a, the address in hl; any register and pair), inline (a
bank byte and an address word after the call), inline-word (the word
first) or a@ADDR (maps a's bank into ADDR's slot and returns). --entry
BANK:ADDR traces a bank's address. --asm -o FILE writes one source per
bank beside FILE (FILE_bank00.asm, ...), which joined in bank order
rebuild the ROM. --emulate runs a 128K snapshot's paged bank alone, and no
other program with banks.

Symbol files: lines NAME EQU VALUE (pasmo), NAME: equ $VALUE (z80asm,
sjasmplus, openMSX; also #VALUE), NAME = VALUE (z88dk maps) or a plain pair
ADDRESS NAME or NAME ADDRESS, whose bare address is hexadecimal; ";" starts
a comment. sdcc's linker files (.noi, .map) and assembler listings (.sym)
are read too, names as written (_main); a .sym's symbols are placed by the
link's .map or .noi read along. Lines that cannot be read are skipped with
one warning; a file of which no line can be read is refused.
--entry-symbols traces from the functions sdcc's files name. An address is named by the nearest symbol at or below it within
--symbol-reach bytes, as name+0x0005. --write-symbols FILE writes every
label as NAME: equ 0xVALUE, which pasmo and z80asm include and dir80 reads.

Tracing: the entries that inputs give, and each --entry ADDR, are followed
unless --linear turns tracing off. Tracing follows instructions in order and
every jump, call and restart target the module reports, until jp, jr, ret,
reti, retn or jp (hl) ends the path, or 256 zero bytes in a row (blank
memory). Bytes no path reaches are listed as db lines. Targets that no symbol names get labels call_XXXX or jump_XXXX, and
with --data-labels the values of register-pair loads get data_XXXX. Each
label line names who refers to it (--no-xrefs: not).

In-line data: --inline ADDR:RULE makes every call and rst to ADDR take data
from the bytes after it, listed as db; the path goes on after the data.
RULE: a count (0x08:1), until=BYTE (through that byte), nul, bit7 (through
the first byte with bit 7 set) or word. A rule for a restart that --mtx
measures replaces the module's measure.

Execution maps: --execution-map FILE adds the addresses an emulator
executed as roots: one a line (hexadecimal or decimal), Fuse's profiler
form 0xADDR,COUNT, any line whose first field is the address, or the 8 KiB
bitmap of profile2map. Addresses not loaded are skipped with a count.

Guesses: a pair loaded with an address and jumped through (jp (hl)), or
pushed and returned to, makes code of that address or, when the pair was
computed from it, a table whose targets become code: words (dw lines),
byte offsets (ld e,(hl); add hl,de), keys with words or offsets (searched by
a routine first), or jp nn instructions; an address pushed and left for a
ret is code; a row of three or more jp nn (each padded alike, or not), or
of equal stubs ending in one (ei; jp nn), to two places or more, is a jump
table whose entries start at the stub. A routine that jumps through the
pair it is called with (sdcc's jp (hl) helper, a dispatcher) is applied at
every call to it; an address stored in memory (ld (var),hl, a hook written
as jp) and jumped through there is code; a ROM at 0x0000 traced from 0 has
its restarts and NMI (0x66) as entries where their bytes look like code;
ld a,N; ld i,a; im 2 makes the vector at N*256+255 an entry; two words
close together in data that each name a free byte right after the end of a
path, where instructions fit, are addresses of unreached routines (an
interpreter's syntax tables). Bytes the code reads through a loaded pointer
are never guessed code, and a restart whose routine sets SP before any
return (an error restart) ends the path after it. Every guess
is marked "guess" in its line's comment and --show-origin counts them by
rule; --no-guess turns them all off. Roots are traced in stages that only
add: entries and the control file with their guesses, then execution maps,
then emulated runs, so more roots never make code data.

Dispatch rules: --dispatch ADDR:PLACE,ENTRIES[,COUNT] says the routine at
ADDR jumps through a table: PLACE bc, de, hl, ix or iy holds it at each call
or jump to ADDR (inline: the table follows the call, and the path ends
there); ENTRIES words, offsets (from each offset's own address),
start-offsets (from the table's start), keyed-words or keyed-offsets (a key
byte before each, a zero key ends the table) or target (the pair is the
code address); COUNT entries per table, else as many as look like code.
Not a guess: --no-guess keeps it. The control file's @ ADDR dispatch=RULE
is the same.

Assembler source: --asm writes source that pasmo and z80asm assemble into
the same bytes, tracing from --entry or decoding the range in turn. Where an
instruction's text would assemble differently, its bytes are written as db
with the text in a comment.

Control files: --ctl FILE reads SkoolKit's ctl format: blocks (b c g i s t
u w) that say what the bytes from an address on are, sub-blocks (B C S T W),
comments (D E M N R), names (@ ADDR label=NAME) and dir80's own @ directives
(entry, executed, inline, dispatch, execution-map, no-guess, data-labels,
declared). A c block is code byte for byte (what no path reaches is decoded
in turn); every block and sub-block start is a line start that no traced
instruction runs over; a w block's words are references, not code, unless
dir80's own directive says they are code addresses. Declarations that
cannot both hold are told once on standard error and noted in the listing.
A bad line ends the run with FILE:LINE and what is wrong. --write-ctl FILE
writes the analysis as a control file that gives the same listing back.

Emulation: --emulate runs the program in libz80ex from each entry, once
each, and traces from every instruction start it executes. The runs share
--emulate-for T-states (50 million unless given): each run gets an equal
share of what is left, so that what one does not use goes to the runs after
it. A run ends when its share is spent, at a halt that no interrupt can
end, in an endless loop, or when a CP/M program returns. --machine plain
(the default) is all RAM with ports that read 0xff; spectrum48 and spectrum128 keep 0x0000-0x3fff
read-only, interrupt every frame and (128K) page through port 0x7ffd; msx is
an MSX1 with C-BIOS (Debian's cbios) or the BIOS --rom gives in slot 0, the
cartridge in slot 1, RAM in slot 3-0, its video processor's interrupt: a
cartridge runs from the reset, and the BIOS calls its INIT. A CP/M program
finds a BDOS at 0x0005 that answers as CP/M 2.2 (--cpm 3: 3.1), reads
--console-input TEXT (then CTRL-Z), finds no files; --show-console writes
its console output to stderr.
Loading a tape (--load): the machine boots its ROM, LOAD "" is typed, and
the tape plays into port 0xfe (standard blocks go whole to the ROM's
LD-BYTES where a loader calls it) until the program starts: the image is
then the memory, with an entry tape_start, the registers and the paging.
--rzx FILE plays back an input recording from its snapshot, its frames'
fetches and port reads, and traces what ran. --write-snapshot FILE.z80 or
FILE.szx writes the machine as loaded, read, or (--emulate) as the first
run left it.
--read-only FIRST-LAST makes more memory ROM (a ROM dump that probes for RAM
by writing): the bytes the range shows when a run starts, wherever paging
shows them later. The listing shows the loaded bytes and notes those the
program changed.
--write-execution-map FILE saves the starts, one 0xADDR a line. --show-origin
adds a column: traced, guessed, mapped or emulated.

HTML page: --html FILE writes one self-contained page (no network, nothing
else to load) for the traced or linear disassembly, labelled as --asm
labels it: operands link to the lines they name, labels list the lines that
refer to them, a memory map and an index of labels lead to every part, and
a search box finds a label or an address.

Module options: --options TEXT is applied after the shortcut flags, so its
words win; an unknown word ends the run with the module's message.

Output: one line per instruction, the address in hexadecimal, two blanks and
the module's text. --refs appends code=0x.... (where a jump, call or restart
goes) and data=0x.... (what a register-pair load loads), from column 49.
Files are written whole or not at all: each goes to a temporary file beside
it, renamed over the old one once every output is complete; a device or a
pipe is written in place. An output that is one of the files read (by any
name) is refused. Source lines stay under 250 characters.

Module: without --module, dir80 loads libdir80.so.1 from its own folder, then
from the library folder of the installed layout (../lib, or as installed),
then from the build's lib folder. --version shows which one it loads.

Exit status: 0 listed; 1 a file, the module or the output cannot be used;
2 a bad command line, option text or address range.)";

uint32_t number_of(const std::string& flag, const std::string& text) {
    const std::optional<uint32_t> value = parse_number(text);
    if (!value) {
        throw usage_error(flag + ": " + quoted_user_text(text) +
                          " is not a number (write 0x4000, $4000, 4000h or 16384)");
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
    if (value > limit)
        throw usage_error(flag + " " + std::to_string(value) + " is above " +
                          std::to_string(limit));
    return value;
}

// FIRST-LAST, both inclusive: --read-only 0x0000-0x7fff.
address_range address_span(const std::string& flag, const std::string& text) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == text.size()) {
        throw usage_error(flag + ": " + quoted_user_text(text) +
                          " is not a range FIRST-LAST (such as 0x0000-0x3fff)");
    }
    const uint32_t first = *optional_address(flag, text.substr(0, dash));
    const uint32_t last = *optional_address(flag, text.substr(dash + 1));
    if (last < first) {
        throw usage_error(flag + " " + hex16(first) + "-" + hex16(last) + " ends before it starts");
    }
    return {first, last};
}

// N, or N@ADDR: the block at an address of the user's.
tape_block_choice tape_block_of(const std::string& text) {
    const size_t at = text.find('@');
    tape_block_choice choice;
    const std::string number = text.substr(0, at);
    if (number.empty()) throw usage_error("--tape-block: no number given");
    choice.block = *optional_count("--tape-block", number, 0xffff);
    if (at != std::string::npos) {
        const std::optional<uint32_t> address =
            optional_address("--tape-block", text.substr(at + 1));
        if (!address)
            throw usage_error("--tape-block " + quoted_user_text(text) + ": no address after @");
        choice.address = address;
    }
    return choice;
}

}  // namespace

// "--entry=" gives the option an empty value, as "--entry ''" does; the
// parser would take the next argument for the value instead.
std::vector<std::string> with_empty_values_apart(const CLI::App& app, int argc,
                                                 const char* const* argv) {
    std::vector<std::string> arguments;
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        options_end = options_end || argument == "--";
        const size_t equals = argument.find('=');
        if (i > 0 && !options_end && argument.rfind("--", 0) == 0 &&
            equals + 1 == argument.size()) {
            const CLI::Option* option = app.get_option_no_throw(argument.substr(0, equals));
            if (option != nullptr && option->get_type_size() != 0) {
                arguments.push_back(argument.substr(0, equals));
                arguments.emplace_back();
                continue;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// What a flag excludes or needs, checked by the flag's value: a flag given
// as --linear=0 is off, and excludes nothing.
struct flag_values {
    bool entries, linear, assembly, references, page, origin_column, emulate, load, no_load,
        show_console;
};

void check_flag_conflicts(const CLI::App& app, const flag_values& flags) {
    const auto excludes = [](const char* first, const char* second) {
        throw usage_error(std::string(first) + " excludes " + second + " (see --help)");
    };
    if (flags.linear && flags.entries) excludes("--linear", "--entry");
    if (flags.linear && flags.emulate) excludes("--linear", "--emulate");
    if (flags.assembly && flags.references) excludes("--asm", "--refs");
    if (flags.assembly && flags.page) excludes("--asm", "--html");
    if (flags.assembly && flags.origin_column) excludes("--asm", "--show-origin");
    if (flags.references && flags.page) excludes("--refs", "--html");
    if (flags.load && flags.no_load) excludes("--load", "--no-load");
    if (flags.emulate) return;
    for (const char* option : {"--read-only", "--console-input"}) {
        if (app.count(option) > 0) {
            throw usage_error(std::string(option) + " requires --emulate (see --help)");
        }
    }
    if (flags.show_console) throw usage_error("--show-console requires --emulate (see --help)");
}

command_line parse_command_line(int argc, const char* const* argv) {
    CLI::App app{"dir80: lists Z80 machine code as assembly, through the dir80 module.", "dir80"};
    app.footer(FOOTER);

    std::vector<std::string> input_arguments;
    std::string format = "auto";
    std::string origin, start, end, length, reach;
    std::vector<std::string> entries;
    std::string page;
    std::vector<std::string> tape_blocks;
    std::vector<std::string> inline_texts;
    std::vector<std::string> dispatch_texts;
    std::vector<std::string> bank_call_texts;
    std::string mapper;
    bool no_guess = false, no_xrefs = false;
    bool no_bytes = false, no_names = false, no_annotations = false, mtx = false;
    std::string option_text;
    settings result;
    bool assembly = false;

    app.add_flag("-V,--version", result.show_version,
                 "Show the version and the module's path, and exit");

    app.add_option("inputs", input_arguments,
                   "Input files: Intel HEX, snapshot, tape, CP/M, MSX or binary, FILE@ORIGIN; "
                   "- reads standard input")
        ->type_name("FILE");
    app.add_option("--format", format,
                   "Input format: auto (by name and content), ihex, cpm, msx, sms, bload, snapshot, tape "
                   "or binary")
        ->check(CLI::IsMember(format_words()))
        ->type_name("FORMAT");
    std::string cpm;
    app.add_option("--cpm", cpm,
                   "CP/M version a CP/M program runs on: 2 (2.2, the default) or 3 (3.1), for "
                   "the BDOS functions' names and the emulated BDOS")
        ->type_name("VERSION");
    app.add_option("--rom", result.project.input.rom_file,
                   "ROM image to load at 0x0000 (at most 16 KiB); tapes load through it")
        ->type_name("FILE");
    app.add_option("--page", page,
                   "RAM bank (0-7) to show alone at 0xc000 of a 128K snapshot (else all eight) or "
                   "loaded tape")
        ->type_name("N");
    app.add_option("--mapper", mapper,
                   "MSX MegaROM mapper: ascii8, ascii16, konami or konami-scc (default: told from the "
                   "code's stores)")
        ->type_name("NAME");
    app.add_option("--tape-block", tape_blocks,
                   "Load the CODE file of tape block N, or block N's bytes at ADDR "
                   "(see --list-blocks)")
        ->type_name("N[@ADDR]");
    app.add_flag("--list-blocks", result.list_blocks,
                 "List the blocks of the tape inputs and exit");
    app.add_option("--origin", origin, "Load address of binary inputs (default 0)")
        ->type_name("ADDR");
    app.add_option("-s,--symbols", result.project.symbol_files, "Label file to name addresses by")
        ->type_name("FILE");
    app.add_flag("--entry-symbols", result.project.analysis.entry_symbols,
                 "Trace from the functions the symbol files name (sdcc's .noi, .map, .sym)");
    app.add_option("--symbol-reach", reach,
                   "Name addresses up to N bytes above a symbol (default 0)")
        ->type_name("N");
    app.add_option("--start", start, "First address to list (default: the image's first)")
        ->type_name("ADDR");
    auto* end_option =
        app.add_option("--end", end, "Last address to list (default: the image's last)")
            ->type_name("ADDR");
    app.add_option("--length", length, "Number of bytes to list from --start (instead of --end)")
        ->type_name("N")
        ->excludes(end_option);
    app.add_option("--entry", entries, "Trace code from ADDR; the rest is data")->type_name("ADDR");
    app.add_flag("--linear", result.project.analysis.linear,
                 "Decode every address in turn, without tracing from the inputs' entries (not with "
                 "--entry)");
    app.add_option("--ctl", result.project.control_file,
                   "Read a control file (SkoolKit's ctl format): blocks, labels, comments")
        ->type_name("FILE");
    app.add_option("--write-ctl", result.control_output,
                   "Write the analysis as a control file, to read back with --ctl")
        ->type_name("FILE");
    app.add_option("--inline", inline_texts,
                   "Calls and restarts to ADDR take in-line data; RULE: N bytes, "
                   "until=BYTE, nul, bit7 or word")
        ->type_name("ADDR:RULE");
    app.add_option("--dispatch", dispatch_texts,
                   "ADDR jumps through a table: RULE PLACE,ENTRIES[,COUNT], as hl,words or "
                   "inline,offsets")
        ->type_name("ADDR:RULE");
    app.add_option("--bank-call", bank_call_texts,
                   "ADDR switches banks for its callers; FORM a,hl (bank in a, address in hl), "
                   "inline (bank and address after the call), inline-word or a@ADDR (maps a's bank "
                   "into ADDR's slot)")
        ->type_name("ADDR:FORM");
    app.add_option("--execution-map", result.project.analysis.execution_maps,
                   "Trace code from the addresses an emulator executed")
        ->type_name("FILE");
    app.add_flag("--no-guess", no_guess,
                 "Make no guesses: tables, jump rows, dispatchers, stored addresses, vectors");
    app.add_flag("--no-xrefs", no_xrefs, "Leave out who refers to each label");
    app.add_flag("--data-labels", result.project.analysis.data_labels,
                 "Label what register-pair loads load, as data_XXXX");
    app.add_flag("--asm", assembly, "Write assembler source, not a listing");
    app.add_flag("--refs", result.project.output.listing.references,
                 "Append each instruction's code and data reference (not with --asm)");
    auto* output_option = app.add_option("-o,--output", result.output_file,
                                         "Write the listing or source to FILE (- or none: standard output)")
                              ->type_name("FILE");
    auto* html_option =
        app.add_option("--html", result.html_file,
                       "Write a browsable HTML page to FILE (not with --asm, --refs or -o)")
            ->type_name("FILE")
            ->excludes(output_option);
    app.add_option("--write-symbols", result.symbols_output,
                   "Write every label to FILE as NAME: equ 0xVALUE lines")
        ->type_name("FILE");
    app.add_option("--options", option_text,
                   "Module option words (sym nosym op noop ill noill mtx nomtx)")
        ->type_name("TEXT");
    app.add_flag("--no-bytes", no_bytes, "Leave out the byte column (option noop)");
    app.add_flag("--no-names", no_names, "Show addresses in hexadecimal only (option nosym)");
    app.add_flag("--no-annotations", no_annotations,
                 "Leave out notes on unusual encodings (option noill)");
    app.add_flag("--mtx", mtx, "Decode restarts' in-line parameters (option mtx)");
    app.add_option("--module", result.project.module.path,
                   "Module to load (default: libdir80.so.1, found as below)")
        ->type_name("PATH");
    std::string machine, emulate_for;
    std::vector<std::string> read_only_spans;
    app.add_flag("--emulate", result.project.emulation.emulate,
                 "Run each entry in a Z80 emulator; trace what runs");
    app.add_option("--machine", machine,
                   "Machine to emulate or load a tape on: plain, spectrum48, spectrum128 or msx "
                   "(an MSX1 with C-BIOS, or the BIOS --rom gives)")
        ->type_name("NAME");
    app.add_option("--emulate-for", emulate_for,
                   "T-states for all emulated runs, shared between the entries (default "
                   "50000000); without --emulate, for loading a tape or playing back a recording")
        ->type_name("T");
    bool load = false, no_load = false;
    app.add_flag("--load", load,
                 "Run a tape through its own loaders on the emulated Spectrum (the default when a "
                 "ROM is there)");
    app.add_flag("--no-load", no_load, "Read a tape's CODE files by their headers instead");
    app.add_option("--rzx", result.project.emulation.recording,
                   "Play back an input recording (RZX) from its snapshot; trace what ran")
        ->type_name("FILE");
    app.add_option("--write-snapshot", result.snapshot_output,
                   "Write the machine as loaded (or emulated) to FILE.z80 or FILE.szx")
        ->type_name("FILE");
    app.add_option("--read-only", read_only_spans,
                   "Emulated writes to FIRST-LAST go nowhere, as to ROM")
        ->type_name("RANGE");
    app.add_option("--console-input", result.project.emulation.console_input,
                   "What an emulated CP/M program reads from the console (a line feed is a "
                   "carriage return; after the text, CTRL-Z)")
        ->type_name("TEXT");
    app.add_flag("--show-console", result.project.emulation.show_console,
                 "Write what an emulated CP/M program writes to the console to stderr");
    app.add_option("--write-execution-map", result.execution_map_output,
                   "Write the emulated instruction starts to FILE (with --emulate or --rzx)")
        ->type_name("FILE");
    app.add_flag("--show-origin", result.project.output.listing.origin_column,
                 "Show how each instruction was found");

    apply_option_conventions(app, 30);
    const std::vector<std::string> arguments = with_empty_values_apart(app, argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::Success& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::ParseError& e) {
        // The parser's message may quote the whole of what the user wrote.
        std::string message = spelled_out(e.what());
        constexpr size_t shown = QUOTED_TEXT_LIMIT + 48;
        if (message.size() > shown) message = message.substr(0, shown) + "...";
        std::cerr << "dir80: " << message << " (see --help)\n";
        return {std::nullopt, EXIT_USAGE_ERROR};
    }

    if (result.show_version) return {result, 0};
    check_flag_conflicts(app, {!entries.empty(), result.project.analysis.linear, assembly,
                               result.project.output.listing.references, html_option->count() > 0,
                               result.project.output.listing.origin_column,
                               result.project.emulation.emulate, load, no_load,
                               result.project.emulation.show_console});
    if (html_option->count() > 0 && result.html_file.empty()) {
        throw usage_error("--html: no file name given");
    }
    // An empty value is a mistake, not an option left out.
    for (const auto& [flag, kind] :
         {std::pair{"--origin", "address"}, std::pair{"--start", "address"},
          std::pair{"--end", "address"}, std::pair{"--length", "number"},
          std::pair{"--symbol-reach", "number"}, std::pair{"--page", "number"}}) {
        const std::string text = app.count(flag) > 0 ? app[flag]->as<std::string>() : "x";
        if (text.empty()) throw usage_error(std::string(flag) + ": no " + kind + " given");
    }
    for (const std::string& block : tape_blocks) {
        if (block.empty()) throw usage_error("--tape-block: no number given");
    }
    if (input_arguments.empty() && result.project.emulation.recording.empty()) {
        throw usage_error("no input file given (see --help)");
    }
    for (const std::string& argument : input_arguments) {
        result.project.inputs.push_back(parse_input_argument(argument));
    }
    result.project.input.format = format_of_word(format).value_or(input_format::automatic);
    if (!cpm.empty()) {
        if (cpm != "2" && cpm != "3") {
            throw usage_error("--cpm: " + quoted_user_text(cpm) + " is not a CP/M version (2 or 3)");
        }
        result.project.cpm_version = cpm == "3" ? 3 : 2;
    }
    result.project.input.page = optional_count("--page", page, 7);
    for (const std::string& block : tape_blocks) {
        result.project.input.tape_blocks.push_back(tape_block_of(block));
    }
    result.project.input.origin = optional_address("--origin", origin).value_or(0);
    result.project.input.origin_given = app.count("--origin") > 0;
    result.project.symbol_reach = optional_count("--symbol-reach", reach, 0xffff).value_or(0);
    result.project.output.range.start = optional_address("--start", start);
    result.project.output.range.end = optional_address("--end", end);
    result.project.output.range.length = optional_count("--length", length, memory_image::SIZE);
    for (const std::string& entry : entries) {
        // BANK:ADDR names an address of a switched bank.
        const std::optional<bank_split> split = split_bank_prefix(entry);
        if (!split) {
            throw usage_error("--entry: " + quoted_user_text(entry) +
                              " has no bank of one or two hexadecimal digits before its colon");
        }
        const std::optional<uint32_t> address = optional_address("--entry", std::string(split->rest));
        if (!address) throw usage_error("--entry: no address given");
        if (split->bank != NO_BANK) {
            result.project.analysis.bank_entries.emplace_back(split->bank, static_cast<uint16_t>(*address));
        } else {
            result.project.analysis.entries.push_back(*address);
        }
    }
    for (const std::string& text : bank_call_texts) {
        result.project.analysis.bank_calls.push_back(parse_bank_call("--bank-call", text));
    }
    if (!mapper.empty()) {
        result.project.input.mapper = msx_mapper_named(mapper);
        if (!result.project.input.mapper) {
            throw usage_error("--mapper: " + quoted_user_text(mapper) +
                              " is not a mapper (ascii8, ascii16, konami or konami-scc)");
        }
    }
    for (const std::string& text : inline_texts) {
        result.project.analysis.inline_rules.push_back(parse_inline_rule("--inline", text));
    }
    for (const std::string& text : dispatch_texts) {
        result.project.analysis.dispatch_rules.push_back(parse_dispatch_rule("--dispatch", text));
    }
    if (!machine.empty()) {
        result.project.emulation.machine = machine_named(machine);
        if (!result.project.emulation.machine) {
            throw usage_error("--machine: " + quoted_user_text(machine) +
                              " is not a machine (plain, spectrum48, spectrum128 or msx)");
        }
    }
    if (!emulate_for.empty()) {
        const std::optional<uint32_t> tstates = parse_number(emulate_for);
        if (!tstates || *tstates == 0) {
            throw usage_error("--emulate-for: " + quoted_user_text(emulate_for) +
                              " is not a number of T-states from 1 to 4294967295");
        }
        result.project.emulation.tstates = *tstates;
        result.project.emulation.tstates_given = true;
    }
    if (load || no_load) result.project.emulation.load_tapes = load;
    if (!result.execution_map_output.empty() && !result.project.emulation.emulate &&
        result.project.emulation.recording.empty()) {
        throw usage_error("--write-execution-map needs --emulate or --rzx");
    }
    for (const std::string& span : read_only_spans) {
        result.project.emulation.read_only.push_back(address_span("--read-only", span));
    }
    result.project.analysis.guess = !no_guess;
    result.project.output.cross_references = !no_xrefs;

    std::string words;
    for (const auto& [on, word] : {std::pair{no_bytes, "noop"}, std::pair{no_names, "nosym"},
                                   std::pair{no_annotations, "noill"}, std::pair{mtx, "mtx"}}) {
        if (on) words += std::string(words.empty() ? "" : ",") + word;
    }
    if (!option_text.empty()) words += (words.empty() ? "" : ",") + option_text;
    result.project.module.options = words;
    output_settings& output = result.project.output;
    output.form = assembly               ? output_form::source
                  : result.html_file.empty() ? output_form::listing
                                             : output_form::page;
    output.main_file = result.output_file;
    output.control_file = !result.control_output.empty();
    output.symbol_file = !result.symbols_output.empty();
    output.execution_map = !result.execution_map_output.empty();
    if (!result.snapshot_output.empty()) {
        output.snapshot = snapshot_format_for(result.snapshot_output);
        output.snapshot_file = result.snapshot_output;
        if (!output.snapshot) {
            throw usage_error("--write-snapshot " + result.snapshot_output +
                              ": the name must end in .z80 or .szx, the format written");
        }
    }
    // What the page names itself by: its input files.
    for (const input_source& input : result.project.inputs) {
        if (!output.page_title.empty()) output.page_title += ", ";
        output.page_title += input.file;
    }
    if (output.page_title.empty()) output.page_title = result.project.emulation.recording;
    return {result, 0};
}

}  // namespace dir80_host
