// SPDX-License-Identifier: MIT
#include "analysis/dispatch_rules.h"

#include <array>
#include <utility>

#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr uint32_t MAX_COUNT = 0xffff;

constexpr std::array<std::pair<std::string_view, dispatch_table>, 6> PLACES = {{
    {"bc", dispatch_table::bc},
    {"de", dispatch_table::de},
    {"hl", dispatch_table::hl},
    {"ix", dispatch_table::ix},
    {"iy", dispatch_table::iy},
    {"inline", dispatch_table::inline_after},
}};

constexpr std::array<std::pair<std::string_view, dispatch_entries>, 6> KINDS = {{
    {"words", dispatch_entries::words},
    {"offsets", dispatch_entries::offsets},
    {"start-offsets", dispatch_entries::start_offsets},
    {"keyed-words", dispatch_entries::keyed_words},
    {"keyed-offsets", dispatch_entries::keyed_offsets},
    {"target", dispatch_entries::target},
}};

[[noreturn]] void bad_rule(const std::string& flag, std::string_view text, const std::string& why) {
    throw usage_error(flag + " " + quoted_user_text(text) + ": " + why);
}

}  // namespace

dispatch_rule parse_dispatch_rule(const std::string& flag, std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        bad_rule(flag, text, "write ADDR:PLACE,ENTRIES, as 0x1234:hl,words");
    }
    const std::optional<uint32_t> routine = parse_number(text.substr(0, colon));
    if (!routine) bad_rule(flag, text, "the routine's address is not a number");
    if (*routine > 0xffff) bad_rule(flag, text, hex16(*routine) + " lies outside 0x0000-0xffff");
    std::string_view body = text.substr(colon + 1);
    std::vector<std::string_view> fields;
    for (size_t comma; (comma = body.find(',')) != std::string_view::npos;
         body.remove_prefix(comma + 1)) {
        fields.push_back(body.substr(0, comma));
    }
    fields.push_back(body);
    if (fields.size() < 2 || fields.size() > 3) {
        bad_rule(flag, text, "the rule is PLACE,ENTRIES or PLACE,ENTRIES,COUNT");
    }
    dispatch_rule rule;
    rule.routine = static_cast<uint16_t>(*routine);
    bool placed = false, kinded = false;
    for (const auto& [word, place] : PLACES) {
        if (fields[0] == word) {
            rule.table = place;
            placed = true;
        }
    }
    if (!placed) bad_rule(flag, text, "the table's place must be bc, de, hl, ix, iy or inline");
    for (const auto& [word, kind] : KINDS) {
        if (fields[1] == word) {
            rule.entries = kind;
            kinded = true;
        }
    }
    if (!kinded) {
        bad_rule(flag, text,
                 "the entries must be words, offsets, start-offsets, keyed-words, keyed-offsets "
                 "or target");
    }
    if (rule.entries == dispatch_entries::target && rule.table == dispatch_table::inline_after) {
        bad_rule(flag, text,
                 "a routine that jumps to the pair it is given needs a pair, not inline");
    }
    if (fields.size() == 3) {
        const std::optional<uint32_t> count = parse_number(fields[2]);
        if (!count || *count == 0 || *count > MAX_COUNT) {
            bad_rule(flag, text, "the count must lie between 1 and " + std::to_string(MAX_COUNT));
        }
        rule.count = *count;
    }
    return rule;
}

std::string dispatch_rule_text(const dispatch_rule& rule) {
    std::string text;
    for (const auto& [word, place] : PLACES) {
        if (place == rule.table) text = std::string(word);
    }
    for (const auto& [word, kind] : KINDS) {
        if (kind == rule.entries) text += "," + std::string(word);
    }
    if (rule.count > 0) text += "," + std::to_string(rule.count);
    return text;
}

}  // namespace dir80_host
