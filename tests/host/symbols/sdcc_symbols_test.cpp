// SPDX-License-Identifier: MIT
// sdcc's .noi, .map and .sym files, in the shapes sdcc 4.2's linker and
// assembler print them (trimmed to a few lines each).
#include "symbols/sdcc_symbols.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "symbols/symbol_file.h"
#include "warnings.h"

namespace {

using namespace dir80_host;

struct read_result {
    std::vector<symbol> symbols;
    std::vector<uint16_t> functions;
    std::string warnings;
};

read_result read_files(const std::vector<std::pair<std::string, std::string>>& files) {
    std::ostringstream warnings;
    std::ostream* const saved = warning_stream();
    warning_stream() = &warnings;
    symbol_table table;
    symbol_file_reader reader(table);
    for (const auto& [name, text] : files) reader.read(text, name);
    reader.finish();
    warning_stream() = saved;
    return {table.symbols().copied(), reader.functions(), warnings.str()};
}

std::string names_of(const std::vector<symbol>& symbols) {
    std::string out;
    for (const symbol& s : symbols) {
        char address[8];
        std::snprintf(address, sizeof address, "%04x", s.address);
        out += s.name + "=" + address + " ";
    }
    return out;
}

const char* const NOI =
    "DEF .__.ABS. 0x0\n"
    "DEF l__DATA 0x0\n"
    "DEF s__CODE 0x200\n"
    "DEF l__CODE 0x20\n"
    "DEF s__INITIALIZED 0x220\n"
    "DEF A$prog$64 0x200\n"
    "DEF _putchar 0x206\n"
    "DEF _main 0x210\n"
    "DEF _ops 0x220\n"
    "LOAD prog.ihx\n";

const char* const WIDE_MAP =
    "\fASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
    "Hexadecimal  [32-Bits]\n"
    "\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    ".  .ABS.                            00000000    00000000 =           0. bytes (ABS,CON)\n"
    "\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n"
    "     00000200  s__CODE                         \n"
    "\fASxxxx Linker V03.00 + NoICE + sdld,  page 2.\n"
    "Hexadecimal  [32-Bits]\n"
    "\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    "_CODE                               00000200    00000020 =          32. bytes (REL,CON)\n"
    "\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n"
    "     00000206  _putchar                           prog\n"
    "     00000210  _main                              prog\n"
    "     00000218  ___sdcc_call_hl                    \n"
    "\fASxxxx Linker V03.00 + NoICE + sdld,  page 3.\n"
    "Hexadecimal  [32-Bits]\n"
    "\n"
    "Area                                    Addr        Size        Decimal Bytes (Attributes)\n"
    "--------------------------------        ----        ----        ------- ----- ------------\n"
    "_INITIALIZED                        00000220    00000004 =           4. bytes (REL,CON)\n"
    "\n"
    "      Value  Global                              Global Defined In Module\n"
    "      -----  --------------------------------   ------------------------\n"
    "     00000220  _ops                               prog\n"
    "\fASxxxx Linker V03.00 + NoICE + sdld,  page 4.\n"
    "\n"
    "Files Linked                              [ module(s) ]\n"
    "\n"
    "prog.rel                                  [ prog ]\n"
    "\n"
    "User Base Address Definitions\n"
    "\n"
    "_CODE = 0x0200\n";

const char* const WIDE_SYM =
    "\fASxxxx Assembler V02.00 + NoICE + SDCC mods  (Zilog Z80 / Hitachi HD64180 / ZX-Next / "
    "eZ80), page 1.\n"
    "Hexadecimal [24-Bits]\n"
    "\n"
    "Symbol Table\n"
    "\n"
    "    .__.$$$.                                                    =  002710 L\n"
    "    ___sdcc_call_hl                                                ****** GX\n"
    "  0 ___str_0                                                       000014 R\n"
    "  0 _bdos                                                          000000 R\n"
    "  0 _main                                                          000010 GR\n"
    "  2 _ops                                                           000000 GR\n"
    "  0 _putchar                                                       000006 GR\n"
    "  7 __xinit__ops                                                   000000 R\n"
    "    fcb_size                                                    =  000024 \n"
    "\n"
    "\fASxxxx Assembler V02.00 + NoICE + SDCC mods  (Zilog Z80 / Hitachi HD64180 / ZX-Next / "
    "eZ80), page 2.\n"
    "Hexadecimal [24-Bits]\n"
    "\n"
    "Area Table\n"
    "\n"
    "   0 _CODE                                      size     20   flags    0\n"
    "   2 _INITIALIZED                               size      4   flags    0\n"
    "   7 _INITIALIZER                               size      4   flags    0\n";

TEST(sdcc_symbols, reads_the_linkers_noice_file_and_its_functions) {
    const read_result read = read_files({{"prog.noi", NOI}});
    EXPECT_EQ(names_of(read.symbols), "_putchar=0206 _main=0210 _ops=0220 ");
    EXPECT_EQ(read.functions, (std::vector<uint16_t>{0x0206, 0x0210}));
    EXPECT_EQ(read.warnings, "");
}

TEST(sdcc_symbols, reads_the_linkers_map_by_its_areas) {
    const read_result read = read_files({{"prog.map", WIDE_MAP}});
    EXPECT_EQ(names_of(read.symbols),
              "_putchar=0206 _main=0210 ___sdcc_call_hl=0218 _ops=0220 ");
    EXPECT_EQ(read.functions, (std::vector<uint16_t>{0x0206, 0x0210, 0x0218}));
    EXPECT_EQ(read.warnings, "");
}

TEST(sdcc_symbols, reads_a_map_in_decimal_and_a_narrow_one_with_whole_names) {
    const std::string decimal =
        "ASxxxx Linker V03.00 + NoICE + sdld,  page 1.\n"
        "Decimal  [32-Bits]\n"
        "Area                       Addr        Size        Decimal Bytes (Attributes)\n"
        "--------------------       ----        ----        ------- ----- ------------\n"
        "_CODE                  00000512    00000032 =          32. bytes (REL,CON)\n"
        "        Value  Global            Value  Global            Value  Global\n"
        "        -----  ------            -----  ------            -----  ------\n"
        "     00000518  _printnum |    00000520  _main     |    00000530  _add\n";
    const read_result read = read_files({{"narrow.map", decimal}});
    EXPECT_EQ(names_of(read.symbols), "_main=0208 _add=0212 ");
    EXPECT_EQ(read.warnings,
              "dir80: warning: narrow.map:8: skipped '00000518  _printnum |    00000520  _main     "
              "|    00000530  _add': the name '_printnum' fills its column of 9 characters and "
              "may be cut (link with -w for whole names)\n");
}

TEST(sdcc_symbols, places_an_assemblers_relative_symbols_by_the_links_globals) {
    const read_result alone = read_files({{"prog.sym", WIDE_SYM}});
    EXPECT_EQ(names_of(alone.symbols), "fcb_size=0024 ");
    EXPECT_EQ(alone.warnings,
              "dir80: warning: prog.sym: 6 symbols count from the start of an area that no symbol "
              "file read along places (_CODE, _INITIALIZED, _INITIALIZER); read the link's .map "
              "or .noi with it to name them\n");

    // The map places _CODE (by _main or _putchar) and _INITIALIZED (by _ops);
    // nothing places _INITIALIZER. Either order of the files gives the same.
    for (const bool map_first : {true, false}) {
        const read_result both =
            map_first ? read_files({{"prog.map", WIDE_MAP}, {"prog.sym", WIDE_SYM}})
                      : read_files({{"prog.sym", WIDE_SYM}, {"prog.map", WIDE_MAP}});
        EXPECT_EQ(names_of(both.symbols),
                  "fcb_size=0024 _bdos=0200 _putchar=0206 _main=0210 ___str_0=0214 "
                  "___sdcc_call_hl=0218 _ops=0220 ");
        EXPECT_EQ(both.warnings,
                  "dir80: warning: prog.sym: 1 symbol counts from the start of an area that no "
                  "symbol file read along places (_INITIALIZER); read the link's .map or .noi "
                  "with it to name them\n");
    }
}

TEST(sdcc_symbols, tells_its_files_by_their_first_line_and_names_what_it_cannot_read) {
    EXPECT_FALSE(read_sdcc_symbols("start EQU 04000H\nDEF x 1\n"));
    EXPECT_FALSE(read_sdcc_symbols(""));
    EXPECT_TRUE(read_sdcc_symbols("\n\nLOAD prog.ihx\n"));

    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"DEF a 0x10\nDEF b\n", "not a line of a NoICE file: expected DEF NAME VALUE or LOAD FILE"},
        {"DEF a 0x10\nDEF b zz\n", "'zz' is not a number"},
        {"DEF a 0x10\nDEF b 0x10000\n", "value 0x10000 of 'b' lies outside the 64 KiB address space"},
        // A name no other symbol file could define would not read back
        // from what --write-symbols writes.
        {"DEF a 0x10\nDEF a-b 0x11\n", "'a-b' is not a name"},
        {"ASxxxx Linker\nArea\nnonsense\n",
         "not an area line of the linker's map: expected NAME ADDRESS SIZE"},
        {"ASxxxx Linker\n     00000206  _putchar  prog  extra\n",
         "not a symbol line of the linker's map: expected VALUE NAME [MODULE]"},
        {"ASxxxx Assembler\nSymbol Table\n  0 _x\n",
         "an sdas symbol table entry is [AREA] NAME [=] VALUE [FLAGS]"},
        {"ASxxxx Assembler\n  0 _x 000001 GR\n", "not a line of the assembler's symbol table"},
    };
    for (const auto& c : cases) {
        const auto entries = read_sdcc_symbols(c.text);
        ASSERT_TRUE(entries) << c.text;
        std::string message;
        for (const sdcc_entry& entry : *entries) {
            if (const auto* error = std::get_if<line_error>(&entry.parsed)) message = error->message;
        }
        EXPECT_EQ(message, c.message) << c.text;
    }
}

}  // namespace
