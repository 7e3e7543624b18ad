// SPDX-License-Identifier: MIT
#include "output/html/memory_map.h"

#include <algorithm>
#include <array>

#include "image/bank_address.h"
#include "output/html/html_text.h"

namespace dir80_host {

namespace {

// The picture's own units: a byte is one unit wide, and the row labels
// take a margin at the left.
constexpr uint32_t ROW_BYTES = 0x2000;
constexpr uint32_t LABEL_WIDTH = 560;
constexpr uint32_t ROW_PITCH = 150;
constexpr uint32_t BAR_HEIGHT = 116;
constexpr uint32_t TICK_BYTES = 0x400;

constexpr std::array<region_kind, 5> KINDS = {region_kind::code, region_kind::data,
                                              region_kind::text, region_kind::unused,
                                              region_kind::not_loaded};

void append_number(std::string& out, uint32_t value) { out += std::to_string(value); }

// The class of a kind in the page's style: one word.
const char* class_of(region_kind kind) {
    return kind == region_kind::not_loaded ? "unloaded" : region_kind_name(kind);
}

// The bars of a span are drawn from the top of the picture.
void append_rect(std::string& out, uint32_t x, uint32_t y, uint32_t width, const char* kind) {
    out += "<rect class=\"";
    out += kind;
    out += "\" x=\"";
    append_number(out, LABEL_WIDTH + x);
    out += "\" y=\"";
    append_number(out, y);
    out += "\" width=\"";
    append_number(out, width);
    out += "\" height=\"";
    append_number(out, BAR_HEIGHT);
    out += "\"/>";
}

void append_region(std::string& out, const map_region& region, const std::string& href,
                   const map_span& span) {
    const char* kind = region_kind_name(region.kind);
    out += href.empty() ? "<g>" : "<a href=\"" + href + "\">";
    out += "<title>";
    append_listing_address(out, span.bank, region.first);
    out += "-";
    append_hex4(out, region.first + region.length - 1);
    out += ' ';
    out += kind;
    out += ", ";
    append_number(out, region.length);
    out += region.length == 1 ? " byte" : " bytes";
    out += "</title>";
    // A run may go on in the next bar.
    uint32_t at = region.first;
    const uint32_t end = region.first + region.length;
    const uint32_t first_row = span.first / ROW_BYTES;
    while (at < end) {
        const uint32_t row = at / ROW_BYTES;
        const uint32_t row_end = std::min(end, (row + 1) * ROW_BYTES);
        append_rect(out, at % ROW_BYTES, (row - first_row) * ROW_PITCH, row_end - at, class_of(region.kind));
        at = row_end;
    }
    out += href.empty() ? "</g>" : "</a>";
}

}  // namespace

const char* region_kind_name(region_kind kind) {
    switch (kind) {
        case region_kind::code:
            return "code";
        case region_kind::data:
            return "data";
        case region_kind::text:
            return "text";
        case region_kind::unused:
            return "unused";
        default:
            return "not loaded";
    }
}

void mark_unused(std::vector<region_kind>& kinds, const memory_image& image,
                 const std::vector<bool>& referred) {
    uint32_t start = 0;
    while (start < memory_image::SIZE) {
        uint32_t end = start + 1;
        bool any_referred = referred[start];
        if (kinds[start] == region_kind::data) {
            while (end < memory_image::SIZE && kinds[end] == region_kind::data &&
                   image.byte(end) == image.byte(start)) {
                any_referred = any_referred || referred[end];
                ++end;
            }
            if (end - start >= MIN_UNUSED_RUN && !any_referred) {
                for (uint32_t at = start; at < end; ++at) kinds[at] = region_kind::unused;
            }
        }
        start = end;
    }
}

std::vector<map_region> map_regions(const std::vector<region_kind>& kinds) {
    std::vector<map_region> regions;
    uint32_t start = 0;
    while (start < memory_image::SIZE) {
        uint32_t end = start + 1;
        while (end < memory_image::SIZE && kinds[end] == kinds[start]) ++end;
        regions.push_back({static_cast<uint16_t>(start), end - start, kinds[start]});
        start = end;
    }
    return regions;
}

void append_memory_map(std::string& out, const std::vector<map_region>& regions,
                       const std::vector<std::string>& hrefs, const map_span& span) {
    const uint32_t first_row = span.first / ROW_BYTES;
    const uint32_t rows = std::max<uint32_t>(1, span.size / ROW_BYTES);
    const uint32_t width = LABEL_WIDTH + ROW_BYTES;
    const uint32_t height = rows * ROW_PITCH - (ROW_PITCH - BAR_HEIGHT);
    out += "<svg class=\"map\" viewBox=\"0 0 ";
    append_number(out, width);
    out += ' ';
    append_number(out, height);
    if (span.bank == NO_BANK) {
        out += "\" role=\"img\" aria-label=\"Memory map of the 64 KiB address space\">";
    } else {
        out += "\" role=\"img\" aria-label=\"Memory map of bank " + bank_number_text(span.bank) + "\">";
    }
    for (uint32_t row = 0; row < rows; ++row) {
        out += "<text x=\"0\" y=\"";
        append_number(out, row * ROW_PITCH + BAR_HEIGHT - 22);
        out += "\">";
        append_listing_address(out, span.bank, (first_row + row) * ROW_BYTES);
        out += "</text>";
    }
    const auto inside = [&](const map_region& region) {
        return region.first >= span.first && region.first < span.first + span.size;
    };
    for (size_t i = 0; i < regions.size(); ++i) {
        if (inside(regions[i])) append_region(out, regions[i], hrefs[i], span);
    }
    // Ticks every KiB, over the bars, so that a reader can place a run.
    out += "<path class=\"ticks\" d=\"";
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t x = TICK_BYTES; x < ROW_BYTES; x += TICK_BYTES) {
            out += 'M';
            append_number(out, LABEL_WIDTH + x);
            out += ' ';
            append_number(out, row * ROW_PITCH);
            out += "v";
            append_number(out, BAR_HEIGHT);
        }
    }
    out += "\"/></svg>";

    std::array<uint32_t, KINDS.size()> totals{};
    for (const map_region& region : regions) {
        if (inside(region)) totals[static_cast<size_t>(region.kind)] += region.length;
    }
    out += "<ul class=\"legend\">";
    for (const region_kind kind : KINDS) {
        out += "<li><span class=\"swatch ";
        out += class_of(kind);
        out += "\"></span>";
        out += region_kind_name(kind);
        out += " <span class=\"count\">";
        append_number(out, totals[static_cast<size_t>(kind)]);
        out += "</span></li>";
    }
    out += "</ul>";
}

}  // namespace dir80_host
