// SPDX-License-Identifier: MIT
#include "output/source_lines.h"

namespace dir80_host {

namespace {

constexpr std::string_view CONTINUATION = "        ; ";

// How much of text goes on a line with room characters left: all of it when
// it fits, else up to the last blank or comma in the second half of the room,
// else exactly the room.
size_t part_that_fits(std::string_view text, size_t room) {
    if (text.size() <= room) return text.size();
    const size_t cut = text.substr(0, room).find_last_of(" ,");
    if (cut != std::string_view::npos && cut >= room / 2) return cut + 1;
    return room;
}

std::string_view trimmed_front(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// Appends the part of comment that fits in room and takes it, and the
// blanks after it, off comment.
void take_part(std::string& out, std::string_view& comment, size_t room) {
    const size_t part = part_that_fits(comment, room);
    std::string_view shown = comment.substr(0, part);
    while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    out += shown;
    comment = trimmed_front(comment.substr(part));
}

}  // namespace

void append_source_line(std::string& out, std::string_view code, std::string_view comment,
                        std::string_view separator) {
    out += code;
    if (comment.empty()) {
        out += '\n';
        return;
    }
    const std::string_view lead = code.empty() ? std::string_view("; ") : separator;
    const size_t used = code.size() + lead.size();
    // Code that leaves little room takes its comment on the lines below.
    const size_t room = used < SOURCE_LINE_LIMIT / 2 ? SOURCE_LINE_LIMIT - used : 0;
    if (room > 0) {
        out += lead;
        take_part(out, comment, room);
    }
    out += '\n';
    while (!comment.empty()) {
        out += CONTINUATION;
        take_part(out, comment, SOURCE_LINE_LIMIT - CONTINUATION.size());
        out += '\n';
    }
}

}  // namespace dir80_host
