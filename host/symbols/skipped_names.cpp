// SPDX-License-Identifier: MIT
#include "symbols/skipped_names.h"

#include "quoted_text.h"

namespace dir80_host {

std::vector<std::string> names_a_listing_hides(const symbol_table& symbols) {
    std::vector<std::string> names;
    for (const symbol_ref& s : symbols.symbols()) {
        if (!s.name.empty() && s.name[0] == '$') names.emplace_back(s.name);
    }
    return names;
}

std::vector<std::string> names_source_leaves_out(const std::vector<left_out_symbol>& left_out) {
    std::vector<std::string> names;
    for (const left_out_symbol& s : left_out) {
        if (!is_assembler_name(s.left_out.name)) names.push_back(s.left_out.name);
    }
    return names;
}

std::string skipped_names_message(const std::vector<std::string>& names, std::string_view why) {
    if (names.empty()) return {};
    std::string message = std::to_string(names.size()) +
                          (names.size() == 1 ? " symbol is " : " symbols are ") + std::string(why) +
                          ": ";
    // The first few, as many as one quoted text holds.
    size_t shown = 0;
    std::string list;
    for (const std::string& name : names) {
        const std::string next = (shown == 0 ? "" : ", ") + name;
        if (shown > 0 && list.size() + next.size() > QUOTED_TEXT_LIMIT) break;
        list += next;
        ++shown;
    }
    message += shown == 1 && list.size() > QUOTED_TEXT_LIMIT ? quoted_user_text(list) : list;
    if (shown < names.size()) message += " and " + std::to_string(names.size() - shown) + " more";
    return message;
}

}  // namespace dir80_host
