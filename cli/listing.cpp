#include "listing.h"

#include <cstring>

namespace dir80_host {

namespace {

// The module writes one line into a buffer of unstated size; its longest
// line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Blanks at least between a line and its references.
constexpr size_t MIN_REFERENCE_GAP = 2;

void append_hex4(std::string& out, uint32_t value) {
    const char digits[4] = {HEX_DIGITS[(value >> 12) & 0xf], HEX_DIGITS[(value >> 8) & 0xf],
                            HEX_DIGITS[(value >> 4) & 0xf], HEX_DIGITS[value & 0xf]};
    out.append(digits, sizeof digits);
}

// Pads the line from line_start to the reference column, or by the least gap.
void pad_to_references(std::string& out, size_t line_start) {
    const size_t width = out.size() - line_start;
    const size_t gap = width + MIN_REFERENCE_GAP <= REFERENCE_COLUMN ? REFERENCE_COLUMN - width
                                                                     : MIN_REFERENCE_GAP;
    out.append(gap, ' ');
}

void append_references(const module_api& module, uint32_t address, std::string& out,
                       size_t line_start) {
    int32_t code = 0;
    int32_t data = 0;
    const bool has_code = module.ref_code(address, &code) != 0;
    const bool has_data = module.ref_data(address, &data) != 0;
    if (!has_code && !has_data) return;
    pad_to_references(out, line_start);
    if (has_code) {
        out += "code=0x";
        append_hex4(out, static_cast<uint32_t>(code));
    }
    if (has_data) {
        out += has_code ? " data=0x" : "data=0x";
        append_hex4(out, static_cast<uint32_t>(data));
    }
}

}  // namespace

void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out) {
    char text[LINE_BUFFER_SIZE];
    uint32_t address = range.first;
    while (address <= range.last) {
        if (!image.loaded(address)) {
            const std::optional<uint32_t> next = image.next_loaded(address);
            if (!next) break;
            address = *next;
            continue;
        }
        const size_t line_start = out.size();
        append_hex4(out, address);
        out += "  ";
        int32_t length = 0;
        if (module.disassemble(address, &length, text) != 0) {
            out.append(text, std::strlen(text));
            if (options.references) append_references(module, address, out, line_start);
            address += static_cast<uint32_t>(length);
        } else {
            // Only a refused read fails, so a byte of the instruction lies
            // outside the loaded image; go on with the next byte.
            out += "; cannot decode 0x";
            out += HEX_DIGITS[image.byte(address) >> 4];
            out += HEX_DIGITS[image.byte(address) & 0xf];
            out += ": the instruction runs into unloaded memory";
            address += 1;
        }
        out += '\n';
    }
}

}  // namespace dir80_host
