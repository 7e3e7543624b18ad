// SPDX-License-Identifier: MIT
#include "symbols/assembler_names.h"

#include <algorithm>
#include <unordered_map>

#include "image/numbers.h"

namespace dir80_host {

namespace {

// Z80 mnemonics, registers and conditions, and the two assemblers'
// directives and operator words. pasmo refuses all of them as names;
// z80asm reads a condition or register name in an operand as such.
constexpr const char* RESERVED[] = {
    "adc",  "add",  "and",    "bit",     "call",   "ccf",  "cp",    "cpd",  "cpdr", "cpi",
    "cpir", "cpl",  "daa",    "dec",     "di",     "djnz", "ei",    "ex",   "exx",  "halt",
    "im",   "in",   "inc",    "ind",     "indr",   "ini",  "inir",  "jp",   "jr",   "ld",
    "ldd",  "lddr", "ldi",    "ldir",    "neg",    "nop",  "or",    "otdr", "otir", "out",
    "outd", "outi", "pop",    "push",    "res",    "ret",  "reti",  "retn", "rl",   "rla",
    "rlc",  "rlca", "rld",    "rr",      "rra",    "rrc",  "rrca",  "rrd",  "rst",  "sbc",
    "scf",  "set",  "sla",    "sli",     "sll",    "sl1",  "sra",   "srl",  "sub",  "xor",
    "a",    "b",    "c",      "d",       "e",      "h",    "l",     "i",    "r",    "f",
    "af",   "bc",   "de",     "hl",      "sp",     "ix",   "iy",    "ixh",  "ixl",  "iyh",
    "iyl",  "xh",   "xl",     "yh",      "yl",     "hx",   "lx",    "hy",   "ly",   "pc",
    "nz",   "z",    "nc",     "po",      "pe",     "p",    "m",     "db",   "dw",   "ds",
    "dm",   "dz",   "defb",   "defw",    "defs",   "defm", "defl",  "defc", "equ",  "org",
    "end",  "if",   "else",   "endif",   "macro",  "endm", "exitm", "rept", "irp",  "local",
    "proc", "endp", "public", "include", "incbin", "seek", "mod",   "shl",  "shr",  "eq",
    "ne",   "lt",   "le",     "gt",      "ge",     "not",  "high",  "low",  "nul",  "defined",
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace

bool is_assembler_name(std::string_view name) {
    if (name.empty() || name.size() > symbol_table::MAX_NAME_LENGTH) return false;
    if (!is_letter(name[0]) && name[0] != '_') return false;
    for (const char c : name) {
        if (!is_letter(c) && !is_digit(c) && c != '_' && c != '.') return false;
    }
    const std::string folded = lower(name);
    return std::none_of(std::begin(RESERVED), std::end(RESERVED),
                        [&](const char* word) { return folded == word; });
}

assembler_symbols select_assembler_symbols(const symbol_table& user) {
    assembler_symbols result;
    std::unordered_map<std::string, uint16_t> defined;
    for (const symbol& s : user.symbols()) {
        if (!is_assembler_name(s.name)) {
            result.left_out.push_back({s, "not a name that both assemblers take"});
            continue;
        }
        const auto [earlier, added] = defined.emplace(s.name, s.address);
        if (!added) {
            result.left_out.push_back({s, "the name stands for " + hex16(earlier->second)});
            continue;
        }
        result.usable.add(s.name, s.address);
    }
    return result;
}

}  // namespace dir80_host
