// SPDX-License-Identifier: MIT
// A second, plain reading of an option text, for the fuzz target to hold
// the module's flags and results against.
#pragma once

#include <cstdint>
#include <string>

constexpr char OPTION_MESSAGE[] = "must be one of: sym, nosym, op, noop, ill, noill, mtx, nomtx";

struct option_model {
    static constexpr const char* LOAD_VALUES = "sym,op,ill,nomtx";

    int32_t sym = 1;
    int32_t op = 1;
    int32_t ill = 1;
    int32_t mtx = 0;

    // Applies the words of text in order; 0 at the first unknown word, with
    // the words before it applied.
    int apply(const char* text) {
        std::string word;
        for (const char* p = text;; ++p) {
            if (*p != '\0' && *p != ',' && *p != ' ') {
                word += *p;
                continue;
            }
            if (!word.empty() && !apply_word(word)) return 0;
            word.clear();
            if (*p == '\0') return 1;
        }
    }

private:
    bool apply_word(const std::string& word) {
        const bool negated = word.compare(0, 2, "no") == 0;
        const std::string name = negated ? word.substr(2) : word;
        const int32_t value = negated ? 0 : 1;
        if (name == "sym") {
            sym = value;
        } else if (name == "op") {
            op = value;
        } else if (name == "ill") {
            ill = value;
        } else if (name == "mtx") {
            mtx = value;
        } else {
            return false;
        }
        return true;
    }
};
