// SPDX-License-Identifier: MIT
#include "module/option_words.h"

namespace dir80_host {

bool option_after(std::string_view words, std::string_view on, std::string_view off, bool before) {
    bool state = before;
    size_t at = 0;
    while (at < words.size()) {
        const size_t begin = words.find_first_not_of(", ", at);
        if (begin == std::string_view::npos) break;
        size_t end = words.find_first_of(", ", begin);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(begin, end - begin);
        if (word == on) state = true;
        if (word == off) state = false;
        at = end;
    }
    return state;
}

}  // namespace dir80_host
