// SPDX-License-Identifier: MIT
#include "symbols/symbol_writer.h"

#include "image/bank_address.h"
#include "image/numbers.h"
#include "symbols/assembler_names.h"

namespace dir80_host {

std::string symbol_file_text(const std::vector<symbol>& labels) {
    std::string out;
    for (const symbol& label : labels) {
        out += label.name + ": equ " + hex16(label.address);
        if (!is_assembler_name(label.name)) out += " ; not a name both assemblers take";
        out += '\n';
    }
    return out;
}

std::string banked_symbol_lines(bank_id bank, const std::vector<symbol>& labels) {
    std::string out;
    for (const symbol& label : labels) {
        append_listing_address(out, bank, label.address);
        out += ' ';
        out += label.name;
        out += '\n';
    }
    return out;
}

}  // namespace dir80_host
