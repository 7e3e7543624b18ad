// SPDX-License-Identifier: MIT
#include "output/html/html_text.h"


namespace dir80_host {

namespace {

// The character reference for each character that needs one, by its code.
struct escape_table {
    constexpr escape_table() : references{} {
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
