// SPDX-License-Identifier: MIT
#include "analysis/inline_rules.h"

#include "errors.h"
#include "image/numbers.h"
#include "quoted_text.h"

namespace dir80_host {

namespace {

constexpr uint32_t MAX_COUNT = 0xffff;

[[noreturn]] void bad_rule(const std::string& flag, std::string_view text, const std::string& why) {
    throw usage_error(flag + " " + quoted_user_text(text) + ": " + why);
}

uint16_t address_of(const std::string& flag, std::string_view text, std::string_view field) {
    const std::optional<uint32_t> value = parse_number(field);
    if (!value) bad_rule(flag, text, quoted_user_text(field) + " is not an address");
    if (*value > 0xffff) bad_rule(flag, text, hex16(*value) + " lies outside 0x0000-0xffff");
    return static_cast<uint16_t>(*value);
}

}  // namespace

inline_rule parse_inline_rule(const std::string& flag, std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) bad_rule(flag, text, "write ADDR:RULE, as 0x0008:1");
    inline_rule rule{address_of(flag, text, text.substr(0, colon)), inline_kind::count};
    const std::string_view body = text.substr(colon + 1);
    constexpr std::string_view UNTIL = "until=";
    if (body == "nul") {
        rule.kind = inline_kind::nul;
    } else if (body == "bit7") {
        rule.kind = inline_kind::bit7;
    } else if (body == "word") {
        rule.kind = inline_kind::word;
    } else if (body.substr(0, UNTIL.size()) == UNTIL) {
        const std::optional<uint32_t> byte = parse_number(body.substr(UNTIL.size()));
        if (!byte || *byte > 0xff) bad_rule(flag, text, "until= needs a byte, as until=0x0d");
        rule.kind = inline_kind::until;
        rule.terminator = static_cast<uint8_t>(*byte);
    } else {
        const std::optional<uint32_t> count = parse_number(body);
        if (!count) {
            bad_rule(flag, text, "the rule must be a count, until=BYTE, nul, bit7 or word");
        }
        if (*count == 0 || *count > MAX_COUNT) {
            bad_rule(flag, text, "a count must lie between 1 and " + std::to_string(MAX_COUNT));
        }
        rule.count = *count;
    }
    return rule;
}

std::string inline_rule_text(const inline_rule& rule) {
    switch (rule.kind) {
        case inline_kind::count:
            return std::to_string(rule.count);
        case inline_kind::until: {
            const std::string byte = hex16(rule.terminator);
            return "until=0x" + byte.substr(4);
        }
        case inline_kind::nul:
            return "nul";
        case inline_kind::bit7:
            return "bit7";
        case inline_kind::word:
            return "word";
    }
    return {};
}

std::optional<uint32_t> fixed_inline_length(const inline_rule& rule) {
    if (rule.kind == inline_kind::word) return 2;
    if (rule.kind == inline_kind::count) return rule.count;
    return std::nullopt;
}

bool ends_inline_data(const inline_rule& rule, uint8_t byte) {
    switch (rule.kind) {
        case inline_kind::until:
            return byte == rule.terminator;
        case inline_kind::nul:
            return byte == 0;
        case inline_kind::bit7:
            return (byte & 0x80) != 0;
        default:
            return false;
    }
}

inline_extent measure_inline(const inline_rule& rule, const memory_image& image, uint32_t first) {
    const auto ends_at = [&](uint8_t byte) { return ends_inline_data(rule, byte); };
    if (const std::optional<uint32_t> fixed = fixed_inline_length(rule)) {
        const uint32_t wanted = *fixed;
        for (uint32_t i = 0; i < wanted; ++i) {
            if (!image.loaded(first + i)) return {i, false};
        }
        return {wanted, true};
    }
    for (uint32_t at = first;; ++at) {
        if (!image.loaded(at)) return {at - first, false};
        if (ends_at(image.byte(at))) return {at - first + 1, true};
    }
}

}  // namespace dir80_host
