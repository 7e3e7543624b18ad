// SPDX-License-Identifier: MIT
#include "analysis/bdos_functions.h"

#include <array>

namespace dir80_host {

namespace {

// CP/M 2.2, by number; 38 and 39 are unused there.
constexpr std::array<const char*, 41> CPM2_FUNCTIONS = {
    "system reset",
    "console input",
    "console output",
    "reader input",
    "punch output",
    "list output",
    "direct console I/O",
    "get I/O byte",
    "set I/O byte",
    "print string",
    "read console buffer",
    "get console status",
    "return version number",
    "reset disk system",
    "select disk",
    "open file",
    "close file",
    "search for first",
    "search for next",
    "delete file",
    "read sequential",
    "write sequential",
    "make file",
    "rename file",
    "return login vector",
    "return current disk",
    "set DMA address",
    "get allocation vector address",
    "write protect disk",
    "get read-only vector",
    "set file attributes",
    "get disk parameter block address",
    "set/get user code",
    "read random",
    "write random",
    "compute file size",
    "set random record",
    "reset drive",
    nullptr,
    nullptr,
    "write random with zero fill",
};

struct numbered_function {
    uint8_t number;
    const char* name;
};

// CP/M 3 (CP/M Plus) where it differs from 2.2 or adds to it: the reader and
// punch became the auxiliary device, the I/O byte's functions its status;
// 38 and 39 are MP/M's drive functions, which CP/M 3 accepts and ignores.
constexpr numbered_function CPM3_FUNCTIONS[] = {
    {3, "auxiliary input"},
    {4, "auxiliary output"},
    {7, "auxiliary input status"},
    {8, "auxiliary output status"},
    {38, "access drive"},
    {39, "free drive"},
    {41, "test and write record"},
    {42, "lock record"},
    {43, "unlock record"},
    {44, "set multi-sector count"},
    {45, "set BDOS error mode"},
    {46, "get disk free space"},
    {47, "chain to program"},
    {48, "flush buffers"},
    {49, "get/set system control block"},
    {50, "direct BIOS calls"},
    {59, "load overlay"},
    {60, "call resident system extension"},
    {98, "free blocks"},
    {99, "truncate file"},
    {100, "set directory label"},
    {101, "return directory label data"},
    {102, "read file date stamps and password mode"},
    {103, "write file XFCB"},
    {104, "set date and time"},
    {105, "get date and time"},
    {106, "set default password"},
    {107, "return serial number"},
    {108, "get/set program return code"},
    {109, "get/set console mode"},
    {110, "get/set output delimiter"},
    {111, "print block"},
    {112, "list block"},
    {152, "parse filename"},
};

}  // namespace

const char* bdos_function_name(uint8_t function, int cpm_version) {
    if (cpm_version >= 3) {
        for (const numbered_function& f : CPM3_FUNCTIONS) {
            if (f.number == function) return f.name;
        }
    }
    return function < CPM2_FUNCTIONS.size() ? CPM2_FUNCTIONS[function] : nullptr;
}

}  // namespace dir80_host
