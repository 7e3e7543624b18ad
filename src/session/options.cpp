// SPDX-License-Identifier: MIT
// The option text: words separated by commas and blanks, each switching one
// flag. The host's text is scanned where it lies, so a text of any length is
// safe and nothing is copied.
#include <cstring>

#include "dir80.h"
#include "session/session.h"

namespace {

struct option_keyword {
    const char* word;
    int32_t* flag;
    int32_t value;
};

// In the order a word is compared with them.
const option_keyword KEYWORDS[] = {
    {"sym", &dir80::opt_sym, 1}, {"nosym", &dir80::opt_sym, 0}, {"op", &dir80::opt_op, 1},
    {"noop", &dir80::opt_op, 0}, {"ill", &dir80::opt_ill, 1},   {"noill", &dir80::opt_ill, 0},
    {"mtx", &dir80::opt_mtx, 1}, {"nomtx", &dir80::opt_mtx, 0},
};

constexpr char MESSAGE[] = "must be one of: sym, nosym, op, noop, ill, noill, mtx, nomtx";

bool is_separator(char c) { return c == ',' || c == ' '; }

// Applies the word [begin, begin + length); false when it is no keyword.
bool apply_word(const char* begin, size_t length) {
    for (const option_keyword& keyword : KEYWORDS) {
        if (std::strlen(keyword.word) == length && std::memcmp(keyword.word, begin, length) == 0) {
            *keyword.flag = keyword.value;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" DIR80_EXPORT int DIR80_CALL vodis_options(const char* text, const char** message) {
    const char* p = text;
    for (;;) {
        while (is_separator(*p)) ++p;
        if (*p == '\0') return 1;
        const char* word = p;
        while (*p != '\0' && !is_separator(*p)) ++p;
        if (!apply_word(word, static_cast<size_t>(p - word))) {
            *message = MESSAGE;
            return 0;
        }
    }
}
