// SPDX-License-Identifier: MIT
// libFuzzer target: the input is the text of a symbol file. The reader must
// either add its definitions or throw input_error with a one-line message
// naming the file and line, and its warnings (a name defined again) must be
// one line each. What it added must be usable as the program uses it: each
// name once, within the module's limit, each found at its own address, a
// split into names for source and names left out that keeps every symbol
// once and defines each source name once, and a file of them as
// --write-symbols writes it that reads back the same.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "errors.h"
#include "fuzz/message_checks.h"
#include "symbols/assembler_names.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_writer.h"
#include "warnings.h"

using dir80_fuzz::broken;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    dir80_host::symbol_table table;
    std::ostringstream warnings;
    dir80_host::warning_stream() = &warnings;
    try {
        dir80_host::load_symbols(text, "fuzz.sym", table);
    } catch (const dir80_host::input_error& e) {
        dir80_fuzz::check_message(e.what(), "fuzz.sym:");
        return 0;
    }
    std::istringstream lines(warnings.str());
    for (std::string line; std::getline(lines, line);) {
        dir80_fuzz::check_message(line, "dir80: warning: fuzz.sym:");
    }
    std::set<std::string> names;
    for (const dir80_host::symbol& s : table.symbols()) {
        if (!names.insert(s.name).second) broken("the table holds " + s.name + " twice");
    }
    for (const dir80_host::symbol& s : table.symbols()) {
        if (s.name.empty() || s.name.size() > dir80_host::symbol_table::MAX_NAME_LENGTH)
            broken("a name of " + std::to_string(s.name.size()) + " characters was added");
        const auto match = table.lookup(s.address, 0);
        if (!match || match->offset != 0 || match->found.address != s.address)
            broken("the symbol " + s.name + " is not found at its own address");
    }
    const dir80_host::assembler_symbols split = dir80_host::select_assembler_symbols(table);
    if (split.usable.size() + split.left_out.size() != table.size())
        broken("the split for source lost or added symbols");
    std::set<std::string> defined;
    for (const dir80_host::symbol& s : split.usable.symbols()) {
        if (!dir80_host::is_assembler_name(s.name)) broken("the source defines " + s.name);
        if (!defined.insert(s.name).second) broken("the source defines " + s.name + " twice");
    }
    dir80_host::symbol_table again;
    try {
        dir80_host::load_symbols(dir80_host::symbol_file_text(table.symbols().copied()),
                                 "again.sym", again);
    } catch (const dir80_host::input_error& e) {
        broken(std::string("written symbols do not read back: ") + e.what());
    }
    if (again.size() != table.size()) broken("written symbols read back as others");
    for (size_t i = 0; i < table.size(); ++i) {
        if (again.symbols()[i].name != table.symbols()[i].name ||
            again.symbols()[i].address != table.symbols()[i].address)
            broken("written symbols read back as others: " + std::string(table.symbols()[i].name));
    }
    return 0;
}
