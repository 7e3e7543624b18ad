// SPDX-License-Identifier: MIT
// Data statements laid out as the user declared them: where each db, dw or
// ds line starts, how many bytes it holds, and in which form each of its
// numbers is written. Lines of undeclared data follow data_lines.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/memory_image.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

// How a number is written: the output's own form (hexadecimal, or a
// label for a word that names one), binary, a character in quotes,
// decimal, hexadecimal, or decimal with bytes above 127 negative.
enum class number_base : uint8_t { standard, binary, character, decimal, hex, negative };

enum class statement_form : uint8_t { bytes, words, fill };

// length bytes of one statement, in one base; text: printable bytes in
// quotes (a string in a DEFB or DEFM statement).
struct statement_part {
    uint32_t length;
    number_base base = number_base::standard;
    bool text = false;
};

struct data_statement {
    uint32_t address;
    uint32_t length;
    statement_form form = statement_form::bytes;
    std::vector<statement_part> parts;  // their lengths add up to length
};

// The db, dw or ds line ("db      ...") for count bytes of statement from
// its byte at offset on (a statement cut short by a label). A fill whose
// bytes differ is not a fill: its caller writes those bytes as data. Words
// in the standard base take their name from labels (ordered by address).
std::string statement_text(const memory_image& image, const data_statement& statement,
                           uint32_t offset, uint32_t count, const std::vector<symbol>& labels);

// Whether the count bytes from address all hold one value.
bool is_one_value(const memory_image& image, uint32_t address, uint32_t count);

// One byte (word) in base, as both assemblers read it.
std::string byte_in_base(uint8_t value, number_base base);
std::string word_in_base(uint16_t value, number_base base);

}  // namespace dir80_host
