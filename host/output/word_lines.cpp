// SPDX-License-Identifier: MIT
#include "output/word_lines.h"

#include <algorithm>

#include "image/numbers.h"

namespace dir80_host {

std::string word_line_text(uint16_t value, std::string_view name) {
    std::string text = "dw      ";
    if (name.empty()) {
        text += hex16(value);
    } else {
        text += name;
    }
    return text;
}

std::string_view name_at(const std::vector<symbol>& labels, uint16_t value) {
    const auto found = std::lower_bound(
        labels.begin(), labels.end(), value,
        [](const symbol& s, uint16_t address) { return s.address < address; });
    if (found == labels.end() || found->address != value) return {};
    return found->name;
}

}  // namespace dir80_host
