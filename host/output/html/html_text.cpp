// SPDX-License-Identifier: MIT
#include "output/html/html_text.h"


namespace dir80_host {

namespace {

// The control characters, spelled out as every output of dir80 shows them.
struct control_spellings {
    constexpr control_spellings() : text{} {
        constexpr char digits[] = "0123456789abcdef";
        for (unsigned c = 0; c < 33; ++c) {
            const unsigned code = c < 32 ? c : 0x7f;
            text[c][0] = '\\';
            text[c][1] = 'x';
            text[c][2] = digits[code >> 4];
            text[c][3] = digits[code & 0xf];
            text[c][4] = '\0';
        }
    }
    char text[33][5];
};

constexpr control_spellings CONTROLS;

// The character reference for each character that needs one, by its code.
struct escape_table {
    constexpr escape_table() : references{} {
        // A line break or a tab in a comment is the comment's own layout.
        for (unsigned c = 0; c < 32; ++c) {
            if (c != '\n' && c != '\t') references[c] = CONTROLS.text[c];
        }
        references[0x7f] = CONTROLS.text[32];
        references[static_cast<unsigned char>('&')] = "&amp;";
        references[static_cast<unsigned char>('<')] = "&lt;";
        references[static_cast<unsigned char>('>')] = "&gt;";
        references[static_cast<unsigned char>('"')] = "&quot;";
        references[static_cast<unsigned char>('\'')] = "&#39;";
    }
    const char* references[256];
};

constexpr escape_table ESCAPES;

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* reference = ESCAPES.references[static_cast<unsigned char>(text[i])];
        if (reference == nullptr) continue;
        out.append(text.data() + plain, i - plain);
        out += reference;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

}  // namespace dir80_host
