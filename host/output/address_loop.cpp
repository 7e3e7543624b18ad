// SPDX-License-Identifier: MIT
#include "output/address_loop.h"

#include <algorithm>

#include "analysis/cpu_reading.h"
#include "common/address_wrap.h"
#include "image/numbers.h"
#include "module/module_callbacks.h"
#include "output/skool_macros.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

// The module writes one line into a buffer of unstated size; its longest
// line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

// Equal data bytes in a row that are listed as one fill line: two full db
// lines' worth, which padding and cleared memory pass and tables rarely do.
constexpr uint32_t MIN_FILL_RUN = 16;

// Walks a list ordered by address along with the loop, which only moves on.
template <typename item>
class address_cursor {
public:
    explicit address_cursor(const std::vector<item>& items) : items_(items) {}

    // Passes the items before address; they have no line of their own.
    void skip_to(uint32_t address) {
        while (next_ < items_.size() && items_[next_].address < address) ++next_;
    }
    bool at(uint32_t address) const {
        return next_ < items_.size() && items_[next_].address == address;
    }
    // An item at or before address is still to be placed.
    bool due(uint32_t address) const {
        return next_ < items_.size() && items_[next_].address <= address;
    }
    const item& next() const { return items_[next_]; }
    const item& take() { return items_[next_++]; }

private:
    const std::vector<item>& items_;
    size_t next_ = 0;
};

// Hands writer each comment of cursor due at address, its macros
// rendered; with closing_only, only those that end a block before it.
// Returns the last comment handed out that stands before each line it
// covers, if any.
const placed_comment* write_comments(address_cursor<placed_comment>& cursor, uint32_t address,
                                     line_writer& writer, const std::vector<symbol>& labels,
                                     bool closing_only = false) {
    const placed_comment* each_line = nullptr;
    while (cursor.due(address) && (!closing_only || cursor.next().closing)) {
        const placed_comment& comment = cursor.take();
        writer.user_comment(comment, render_skool_macros(comment.text, labels));
        if (comment.each_line) each_line = &comment;
    }
    return each_line;
}

// Walks the ascending starts of the user's blocks along with the loop.
class start_cursor {
public:
    explicit start_cursor(const std::vector<uint16_t>& starts) : starts_(starts) {}
    bool at(uint32_t address) {
        while (next_ < starts_.size() && starts_[next_] < address) ++next_;
        return next_ < starts_.size() && starts_[next_] == address;
    }

private:
    const std::vector<uint16_t>& starts_;
    size_t next_ = 0;
};

constexpr const char* DROPPED_PREFIX = "cpu: prefix ignored";

// The processor's reading first, then the remarks of the analysis.
std::string with_cpu_reading(const memory_image& image, uint32_t address, uint32_t length,
                             const std::string& note) {
    const std::string reading = cpu_text_at(image, dir80_common::wrap16(address), length);
    if (reading.empty()) return note;
    return "cpu: " + reading + (note.empty() ? "" : "; " + note);
}

// The module's text for a restart with the option that decodes restart
// parameters off for the one call; length becomes the restart's own.
void restart_without_parameters(const module_api& module, uint32_t address, char* text,
                                int32_t& length) {
    const char* message = nullptr;
    module.options("nomtx", &message);
    module.disassemble(address, &length, text);
    module.options("mtx", &message);
}

// Each run of one value in [address, end) as one line; a lone byte as data.
void write_fills(const memory_image& image, uint32_t address, uint32_t end, std::string_view note,
                 line_writer& writer) {
    while (address < end) {
        const uint8_t value = image.byte(address);
        uint32_t run = address + 1;
        while (run < end && image.byte(run) == value) ++run;
        if (run - address > 1) {
            writer.fill(address, run - address, value, note);
        } else {
            writer.data(address, 1, note);
        }
        note = {};
        address = run;
    }
}

// Data in [address, end) that nothing declared: db lines, but each run of
// MIN_FILL_RUN or more equal bytes as one fill line, so that blank or padded
// memory reads as one line rather than pages of db lines.
void write_data(const memory_image& image, uint32_t address, uint32_t end, std::string_view note,
                line_writer& writer) {
    uint32_t unwritten = address;
    uint32_t at = address;
    while (at < end) {
        const uint8_t value = image.byte(at);
        uint32_t run = at + 1;
        while (run < end && image.byte(run) == value) ++run;
        if (run - at >= MIN_FILL_RUN) {
            if (unwritten < at) {
                writer.data(unwritten, at - unwritten, note);
                note = {};
            }
            writer.fill(at, run - at, value, note);
            note = {};
            unwritten = run;
        }
        at = run;
    }
    if (unwritten < end) writer.data(unwritten, end - unwritten, note);
}

// One instruction at address, or the prefix there that the processor drops;
// returns how many bytes it took. mapped is the length the code map gives
// the instruction, 0 where no map measured it.
uint32_t instruction_line(const module_api& module, const memory_image& image, uint32_t address,
                          uint32_t mapped, const std::string& note, char* text,
                          line_writer& writer) {
    if (prefix_ignored_at(image, dir80_common::wrap16(address))) {
        writer.data(address, 1, note.empty() ? DROPPED_PREFIX : DROPPED_PREFIX + ("; " + note));
        return 1;
    }
    int32_t length = 0;
    decoding_at(address);
    if (module.disassemble(address, &length, text) == 0) {
        writer.undecodable(address);
        return 1;
    }
    // Only a restart whose parameters an in-line rule measures instead of
    // the module differs: its text without them.
    if (mapped != 0 && mapped != static_cast<uint32_t>(length)) {
        restart_without_parameters(module, address, text, length);
    }
    const auto taken = static_cast<uint32_t>(length);
    writer.instruction(address, text, taken, with_cpu_reading(image, address, taken, note));
    return taken;
}

// The line of the statement that holds address, up to the first place
// where a line must stand apart; returns where it ends.
uint32_t statement_line(const memory_image& image, const data_statement& statement, uint32_t address,
                        uint32_t limit, const std::vector<byte_role>& roles,
                        const address_cursor<symbol>& labels, const address_cursor<address_note>& notes,
                        const address_cursor<placed_comment>& headings,
                        const address_cursor<placed_comment>& line_comments, start_cursor& line_starts,
                        const std::string& note, const std::vector<symbol>& names, line_writer& writer) {
    const byte_role role = roles[address];
    uint32_t end = address + 1;
    limit = std::min(limit, statement.address + statement.length);
    while (end < limit && image.loaded(end) && roles[end] == role && !labels.at(end) && !notes.at(end) &&
           !headings.due(end) && !line_comments.due(end) && !line_starts.at(end)) {
        ++end;
    }
    const uint32_t offset = address - statement.address;
    const uint32_t count = end - address;
    if (statement.form == statement_form::words && (offset % 2 != 0 || count % 2 != 0)) {
        writer.data(address, count, note);
    } else if (statement.form == statement_form::fill && !is_one_value(image, address, count)) {
        write_fills(image, address, end, note, writer);
    } else {
        writer.statement(statement, offset, count, note, names);
    }
    return end;
}

}  // namespace

void line_writer::user_comment(const placed_comment& comment, const rendered_text& text) {
    static_cast<void>(comment);
    std::string_view rest = text.text;
    for (;;) {
        const size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        // Most lines fit as they stand, as wrapped_comment leaves them.
        if (line.size() <= COMMENT_WIDTH - 2) {
            this->comment(line);
        } else {
            for (const std::string& piece : wrapped_comment(line)) this->comment(piece);
        }
        if (newline == std::string_view::npos) break;
        rest.remove_prefix(newline + 1);
    }
}

void write_lines(const module_api& module, const memory_image& image, const address_range& range,
                 const code_layout* layout, line_writer& writer) {
    static const std::vector<symbol> no_labels;
    static const std::vector<address_note> no_notes;
    static const std::vector<placed_comment> no_comments;
    address_cursor<symbol> labels(layout ? layout->labels : no_labels);
    address_cursor<address_note> notes(layout ? layout->map->notes : no_notes);
    address_cursor<placed_comment> headings(layout && layout->headings ? *layout->headings
                                                                       : no_comments);
    address_cursor<placed_comment> line_comments(
        layout && layout->line_comments ? *layout->line_comments : no_comments);
    headings.skip_to(range.first);
    line_comments.skip_to(range.first);
    address_cursor<address_note> comments(layout ? layout->label_comments : no_notes);
    static const std::vector<declared_block> no_blocks;
    const std::vector<declared_block>& styled = layout ? layout->styled_blocks : no_blocks;
    size_t next_styled = 0;
    static const std::vector<data_statement> no_statements;
    const std::vector<data_statement>& statements =
        layout && layout->statements ? *layout->statements : no_statements;
    size_t next_statement = 0;
    static const std::vector<uint16_t> no_starts;
    start_cursor line_starts(layout && layout->line_starts ? *layout->line_starts : no_starts);
    const std::vector<symbol>& names = layout ? layout->labels : no_labels;
    const placed_comment* each_line = nullptr;
    char text[LINE_BUFFER_SIZE];
    bool in_region = false;
    uint32_t loaded = 0;
    for (uint32_t at = range.first; at <= range.last && at < memory_image::SIZE; ++at)
        loaded += image.loaded(at);
    writer.expect(loaded);
    uint32_t address = range.first;
    while (address <= range.last) {
        if (!image.loaded(address)) {
            const std::optional<uint32_t> next = image.next_loaded(address);
            if (!next) break;
            address = *next;
            in_region = false;
            continue;
        }
        // A block that ends before a gap is closed before the next region.
        write_comments(headings, address, writer, names, true);
        if (!in_region) writer.region(address);
        in_region = true;
        write_comments(headings, address, writer, names);
        if (!layout) {
            address += instruction_line(module, image, address, 0, {}, text, writer);
            continue;
        }

        labels.skip_to(address);
        comments.skip_to(address);
        if (labels.at(address) && comments.at(address)) {
            writer.commented_label(labels.take(), comments.take().text);
        }
        while (labels.at(address)) writer.label(labels.take());
        const bool fresh = line_comments.due(address);
        if (const placed_comment* repeated = write_comments(line_comments, address, writer, names)) {
            each_line = repeated;
        }
        if (!fresh && each_line && address > each_line->address &&
            address < each_line->address + each_line->span) {
            writer.user_comment(*each_line, render_skool_macros(each_line->text, names));
        }
        notes.skip_to(address);
        std::string note;
        while (notes.at(address)) note += (note.empty() ? "" : "; ") + notes.take().text;

        const std::vector<byte_role>& roles = layout->map->roles;
        const byte_role role = roles[address];
        while (next_statement < statements.size() &&
               statements[next_statement].address + statements[next_statement].length <= address) {
            ++next_statement;
        }
        if ((role == byte_role::data || role == byte_role::word) && next_statement < statements.size() &&
            statements[next_statement].address <= address) {
            address = statement_line(image, statements[next_statement], address, range.last + 1, roles,
                                     labels, notes, headings, line_comments, line_starts, note, names,
                                     writer);
            continue;
        }
        if (role == byte_role::instruction_start) {
            writer.found_by(layout->map->origins[address]);
            address += instruction_line(module, image, address, layout->map->lengths[address], note,
                                        text, writer);
            continue;
        }
        if (role == byte_role::word && address < range.last && image.loaded(address + 1) &&
            roles[address + 1] == byte_role::word) {
            const auto value =
                static_cast<uint16_t>(image.byte(address) | image.byte(address + 1) << 8);
            writer.word(address, value, name_at(layout->labels, value), note);
            address += 2;
            continue;
        }
        // Data, or the rest of an instruction that starts before the range
        // or before a wrap: up to the next line that must stand apart.
        while (next_styled < styled.size() &&
               styled[next_styled].first + styled[next_styled].length <= address) {
            ++next_styled;
        }
        uint32_t limit = range.last + 1;
        const declared_block* style = nullptr;
        if (next_styled < styled.size()) {
            const declared_block& block = styled[next_styled];
            if (block.first <= address && role == byte_role::data) style = &block;
            limit = std::min(limit, style ? block.first + block.length : uint32_t{block.first});
        }
        uint32_t end = address + 1;
        while (end < limit && image.loaded(end) && roles[end] == role && role != byte_role::word &&
               !labels.at(end) && !notes.at(end) && !headings.due(end) && !line_comments.due(end) &&
               !line_starts.at(end)) {
            ++end;
        }
        if (role == byte_role::instruction_inside) {
            const std::string inside =
                "inside the instruction at " +
                hex16(layout->map->start_covering(static_cast<uint16_t>(address)));
            note = note.empty() ? inside : inside + "; " + note;
        }
        if (style && style->kind == block_kind::text) {
            writer.text(address, end - address, note);
        } else if (style && style->kind == block_kind::zeros) {
            write_fills(image, address, end, note, writer);
        } else if (!style && role == byte_role::data) {
            write_data(image, address, end, note, writer);
        } else {
            writer.data(address, end - address, note);
        }
        address = end;
    }
    while (headings.due(range.last + 1)) {
        const placed_comment& comment = headings.take();
        if (!comment.closing || comment.address != range.last + 1) continue;
        writer.user_comment(comment, render_skool_macros(comment.text, names));
    }
}

std::vector<std::string> wrapped_comment(std::string_view text, size_t width) {
    const size_t room = width > 3 ? width - 2 : 1;
    std::vector<std::string> lines;
    while (text.size() > room) {
        size_t cut = text.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) cut = room;
        std::string_view piece = text.substr(0, cut);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        lines.emplace_back(piece);
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if (!text.empty() || lines.empty()) lines.emplace_back(text);
    return lines;
}

void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out, const text_sink* drain) {
    listing_writer writer(module, image, options, out, drain);
    write_lines(module, image, range, nullptr, writer);
    writer.finish();
}

}  // namespace dir80_host
