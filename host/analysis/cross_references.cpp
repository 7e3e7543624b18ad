// SPDX-License-Identifier: MIT
#include "analysis/cross_references.h"

#include <algorithm>
#include <string>

#include "image/bank_address.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr const char* GUESSED_CODE = "guess: code";

const char* phrase_of(reference_kind kind) {
    switch (kind) {
        case reference_kind::call:
            return "called from ";
        case reference_kind::jump:
            return "jumped to from ";
        case reference_kind::load:
            return "loaded at ";
        case reference_kind::access:
            return "used at ";
        case reference_kind::listed:
            return "listed at ";
        case reference_kind::pushed:
            return "pushed at ";
        case reference_kind::indirect:
            return "jumped to through a register from ";
    }
    return "";
}

bool before(const cross_reference& a, const cross_reference& b) {
    if (a.target != b.target) return a.target < b.target;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.from_bank != b.from_bank) return a.from_bank < b.from_bank;
    return a.from < b.from;
}

bool same(const cross_reference& a, const cross_reference& b) {
    return a.target == b.target && a.kind == b.kind && a.from == b.from && a.from_bank == b.from_bank;
}

// The references from first to last, all to one target, in kind order.
std::string describe(std::vector<cross_reference>::const_iterator first,
                     std::vector<cross_reference>::const_iterator last) {
    std::string text;
    while (first != last) {
        const reference_kind kind = first->kind;
        const auto end = std::find_if(first, last, [&](const cross_reference& r) {
            return r.kind != kind;
        });
        const auto count = static_cast<size_t>(end - first);
        text += text.empty() ? "" : "; ";
        text += phrase_of(kind);
        for (size_t i = 0; i < std::min(count, MAX_NAMED_REFERENCES); ++i) {
            const cross_reference& reference = first[static_cast<std::ptrdiff_t>(i)];
            if (i > 0) text += ", ";
            if (reference.from_bank == NO_BANK) text += "0x";
            append_listing_address(text, reference.from_bank, reference.from);
        }
        if (count > MAX_NAMED_REFERENCES) {
            text += " and " + std::to_string(count - MAX_NAMED_REFERENCES) + " more";
        }
        first = end;
    }
    return text;
}

template <typename wanted_fn>
std::vector<address_note> comments_for(const code_map& map, bool with_references,
                                       const wanted_fn& wanted) {
    std::vector<address_note> comments;
    if (with_references) {
        std::vector<cross_reference> references;
        for (const cross_reference& reference : map.cross_references) {
            if (wanted(reference.target)) references.push_back(reference);
        }
        std::sort(references.begin(), references.end(), before);
        references.erase(std::unique(references.begin(), references.end(), same),
                         references.end());
        for (auto first = references.begin(); first != references.end();) {
            const uint16_t target = first->target;
            const auto last = std::find_if(first, references.end(), [&](const cross_reference& r) {
                return r.target != target;
            });
            comments.push_back({target, describe(first, last)});
            first = last;
        }
    }
    // Both lists are ordered by address: merge the guesses in.
    std::vector<address_note> merged;
    merged.reserve(comments.size() + map.guesses.size());
    auto comment = comments.begin();
    for (const address_note& guess : map.guesses) {
        if (!wanted(guess.address)) continue;
        while (comment != comments.end() && comment->address < guess.address) {
            merged.push_back(std::move(*comment++));
        }
        if (comment != comments.end() && comment->address == guess.address) {
            // The references already say where the guess comes from.
            merged.push_back({guess.address, comment->text + "; " + GUESSED_CODE});
            ++comment;
        } else {
            merged.push_back(guess);
        }
    }
    std::move(comment, comments.end(), std::back_inserter(merged));
    return merged;
}

}  // namespace

std::vector<address_note> label_comments(const code_map& map, bool with_references) {
    return comments_for(map, with_references, [](uint16_t) { return true; });
}

std::vector<address_note> label_comments(const code_map& map, bool with_references,
                                         const std::vector<symbol>& labels) {
    std::vector<bool> labelled(0x10000, false);
    for (const symbol& label : labels) labelled[label.address] = true;
    return comments_for(map, with_references,
                        [&](uint16_t address) { return labelled[address]; });
}

}  // namespace dir80_host
