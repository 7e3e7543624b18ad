// SPDX-License-Identifier: MIT
#include "project/control_file.h"

#include <algorithm>
#include <unordered_map>

#include "errors.h"
#include "image/numbers.h"
#include "project/directive_index.h"
#include "quoted_text.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr uint32_t NONE = UINT32_MAX;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The first blank-separated field of text, and what follows it, trimmed.
std::pair<std::string_view, std::string_view> split_field(std::string_view text) {
    text = trim(text);
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

std::vector<std::string_view> split_commas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// SkoolKit keeps a blank instruction comment as "." and a comment of dots
// with one dot more.
std::string instruction_comment(std::string_view text) {
    if (!text.empty() && text.find_first_not_of('.') == std::string_view::npos) {
        text.remove_prefix(1);
    }
    return spelled_out(text);
}

constexpr std::string_view SUB_BLOCK_LETTERS = "BCSTW";

struct kind_letter {
    block_kind kind;
    char letter;
};

constexpr kind_letter KIND_LETTERS[] = {
    {block_kind::bytes, 'b'},  {block_kind::code, 'c'},  {block_kind::game_status, 'g'},
    {block_kind::ignore, 'i'}, {block_kind::zeros, 's'}, {block_kind::text, 't'},
    {block_kind::unused, 'u'}, {block_kind::words, 'w'},
};

std::string quoted(std::string_view text) { return quoted_user_text(text); }

// The raw comment directives D, R and E, attached to their blocks once every
// block is known.
struct block_comment {
    char letter = 'D';
    uint16_t address = 0;
    std::string text;
    size_t line = 0;
    size_t copied_by = 0;
};

// "lines 2 and 3", or with a copy among them "line 2 copied by the L on
// line 4, and line 3": the two directives that clash, the earlier first.
std::string two_origins(size_t line, size_t copied_by, size_t other_line, size_t other_copied_by) {
    if (copied_by == 0 && other_copied_by == 0) {
        return "lines " + std::to_string(std::min(line, other_line)) + " and " +
               std::to_string(std::max(line, other_line));
    }
    const bool first =
        directive_line(line, copied_by) <= directive_line(other_line, other_copied_by);
    const std::string a = directive_origin(line, copied_by);
    const std::string b = directive_origin(other_line, other_copied_by);
    return first ? a + ", and " + b : b + ", and " + a;
}

struct loop_directive {
    uint16_t start;
    uint32_t length;
    uint32_t count;
    bool blocks;
    size_t line;
};

// The lists a loop copies from, as directive_index names them.
enum directive_kind : uint8_t {
    SUB_BLOCK,
    MID_BLOCK_COMMENT,
    MULTI_LINE_COMMENT,
    BLOCK,
    BLOCK_COMMENT
};

class reader {
public:
    reader(const std::string& file_name, size_t& work) : work_(work) {
        file_.file_name = file_name;
    }

    control_file read(std::string_view text) {
        // Some editors begin a UTF-8 file with a byte order mark.
        constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";
        if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
            text.remove_prefix(BYTE_ORDER_MARK.size());
        }
        size_t line_number = 0;
        while (!text.empty() || line_number == 0) {
            const size_t newline = text.find('\n');
            line_ = ++line_number;
            const std::string_view line = text.substr(0, newline);
            work_ += line.size() + 1;
            read_line(line);
            if (newline == std::string_view::npos) break;
            text.remove_prefix(newline + 1);
        }
        expand_loops();
        sort_by_address(file_.blocks);
        sort_by_address(file_.sub_blocks);
        sort_by_address(file_.mid_block_comments);
        sort_by_address(file_.multi_line_comments);
        sort_by_address(file_.labels);
        check_blocks();
        attach_block_comments();
        check_sub_blocks();
        check_labels();
        return std::move(file_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { fail_at(line_, what); }
    [[noreturn]] void fail_at(size_t line, const std::string& what) const {
        throw input_error(control_line_prefix(file_, line) + what);
    }
    [[noreturn]] void fail_about(size_t line, size_t copied_by, const std::string& what) const {
        throw input_error(directive_message(file_, line, copied_by, what));
    }

    void read_line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim(line).empty()) return;
        const char letter = line[0];
        if (letter == '#' || letter == '%' || letter == ';') return;
        if (letter == '>') {
            ++file_.ignored_non_entry_lines;
            return;
        }
        if (is_blank(letter)) {
            read_sub_block(std::nullopt, line);
            return;
        }
        if (line.size() > 1 && !is_blank(line[1])) {
            fail("unknown directive " + quoted(split_field(line).first) +
                 ": a directive is one letter, then a blank and an address");
        }
        const std::string_view rest = line.substr(1);
        if (const std::optional<block_kind> kind = block_kind_of(letter)) {
            read_block(*kind, rest);
        } else if (SUB_BLOCK_LETTERS.find(letter) != std::string_view::npos) {
            read_sub_block(block_kind_of(static_cast<char>(letter - 'A' + 'a')), rest);
        } else if (letter == 'D' || letter == 'R' || letter == 'E') {
            const auto [field, text] = split_field(rest);
            block_comments_.push_back({letter, address(field), spelled_out(text), line_});
        } else if (letter == 'N') {
            const auto [field, text] = split_field(rest);
            file_.mid_block_comments.push_back(
                {address(field), std::nullopt, spelled_out(text), line_});
        } else if (letter == 'M') {
            read_multi_line_comment(rest);
        } else if (letter == 'L') {
            read_loop(rest);
        } else if (letter == '@') {
            read_at_directive(rest);
        } else {
            fail("unknown directive " + quoted(std::string_view(&letter, 1)) +
                 " (known: b c g i s t u w, B C S T W, D E M N R, L, @ and >)");
        }
    }

    uint16_t address(std::string_view field) const {
        if (field.empty()) fail("no address");
        const std::optional<uint32_t> value = number(field);
        if (!value) fail("bad address " + quoted(field) + ": expected decimal or $hex");
        if (*value >= ADDRESS_SPACE) fail("address " + quoted(field) + " lies outside 64 KiB");
        return static_cast<uint16_t>(*value);
    }

    // Decimal or $hex, as SkoolKit writes them; 0x too.
    static std::optional<uint32_t> number(std::string_view field) {
        if (field.empty()) return std::nullopt;
        const char first = field[0];
        if (first != '$' && !(first >= '0' && first <= '9')) return std::nullopt;
        if (field.back() == 'h' || field.back() == 'H') return std::nullopt;
        return parse_number(field);
    }

    // A length: a number, possibly after number-base letters, or nothing.
    std::optional<uint32_t> length(std::string_view field, bool& had_base) const {
        const size_t digits = field.find_first_not_of("bcdhn");
        had_base = digits != 0 && !field.empty();
        const std::string_view value = field.substr(std::min(digits, field.size()));
        if (value.empty()) return std::nullopt;
        const std::optional<uint32_t> parsed = number(value);
        if (!parsed) fail("bad length " + quoted(field));
        if (*parsed == 0 || *parsed > ADDRESS_SPACE)
            fail("length " + quoted(field) + " is out of range");
        return parsed;
    }

    void read_block(block_kind kind, std::string_view rest) {
        const auto [field, title] = split_field(rest);
        control_block block;
        block.address = address(field);
        block.kind = kind;
        block.title = spelled_out(title);
        block.line = line_;
        file_.blocks.push_back(std::move(block));
    }

    // "ADDR[,LENGTH[,STATEMENT LENGTHS]]" or "ADDR-END[,...]", then a comment.
    void read_sub_block(std::optional<block_kind> kind, std::string_view rest) {
        const auto [field, comment] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        control_sub_block sub{};
        sub.kind = kind;
        sub.line = line_;
        sub.comment = instruction_comment(comment);
        const size_t dash = parts[0].find('-');
        sub.address = address(parts[0].substr(0, dash));
        bool had_base = false;
        if (dash != std::string_view::npos) {
            const uint16_t end = address(parts[0].substr(dash + 1));
            if (end < sub.address) fail("range " + quoted(parts[0]) + " ends before it starts");
            sub.length = uint32_t{end} - sub.address + 1;
            if (parts.size() > 1) length(parts[1], had_base);
        } else if (parts.size() > 1) {
            sub.length = length(parts[1], had_base);
        }
        if (sub.length && sub.address + *sub.length > ADDRESS_SPACE) {
            fail("the sub-block at " + hex16(sub.address) + " runs past 0xffff");
        }
        if (had_base || parts.size() > 2) ++file_.ignored_statement_lengths;
        file_.sub_blocks.push_back(std::move(sub));
    }

    void read_multi_line_comment(std::string_view rest) {
        const auto [field, text] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        if (parts.size() > 2) fail("an M directive takes an address and a length only");
        control_comment comment{address(parts[0]), std::nullopt, instruction_comment(text), line_};
        bool had_base = false;
        if (parts.size() == 2) comment.length = length(parts[1], had_base);
        if (had_base) fail("bad length " + quoted(parts[1]));
        if (comment.length && comment.address + *comment.length > ADDRESS_SPACE) {
            fail("the comment at " + hex16(comment.address) + " runs past 0xffff");
        }
        file_.multi_line_comments.push_back(std::move(comment));
    }

    void read_loop(std::string_view rest) {
        const auto [field, extra] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        if (!extra.empty() || parts.size() < 3 || parts.size() > 4) {
            fail("expected L start,length,count[,blocks]");
        }
        loop_directive loop{address(parts[0]), 0, 0, false, line_};
        const std::optional<uint32_t> span = number(parts[1]);
        const std::optional<uint32_t> count = number(parts[2]);
        if (!span || *span == 0) fail("bad loop length " + quoted(parts[1]));
        if (!count || *count == 0) fail("bad loop count " + quoted(parts[2]));
        if (uint64_t{loop.start} + uint64_t{*span} * *count > ADDRESS_SPACE) {
            fail("the loop runs past 0xffff");
        }
        loop.length = *span;
        loop.count = *count;
        if (parts.size() == 4) {
            if (parts[3] != "0" && parts[3] != "1") fail("the blocks field of L is 0 or 1");
            loop.blocks = parts[3] == "1";
        }
        loops_.push_back(loop);
    }

    // "@ ADDR directive[=value]".
    void read_at_directive(std::string_view rest) {
        const auto [field, directive] = split_field(rest);
        const uint16_t at = address(field);
        const size_t equals = directive.find('=');
        const std::string_view name = trim(directive.substr(0, equals));
        const bool has_value = equals != std::string_view::npos;
        const std::string_view value =
            has_value ? trim(directive.substr(equals + 1)) : std::string_view{};
        if (name.empty()) fail("no directive after the address");
        if (name == "label") {
            if (value.empty()) fail("label= needs a name");
            if (value.find_first_of(" \t") != std::string_view::npos) {
                fail("label " + quoted(value) + " contains a blank");
            }
            // A name goes into every output as it is: it must be printable.
            if (has_control_character(value)) {
                fail("label " + quoted(value) + " contains a control character");
            }
            if (value.size() > symbol_table::MAX_NAME_LENGTH) {
                fail("label is longer than " + std::to_string(symbol_table::MAX_NAME_LENGTH) +
                     " characters");
            }
            file_.labels.push_back({at, std::string(value), line_});
            return;
        }
        namespace d = control_directive;
        const bool flag = name == d::ENTRY || name == d::EXECUTED || name == d::NO_GUESS ||
                          name == d::DATA_LABELS;
        const bool valued = name == d::INLINE || name == d::EXECUTION_MAP || name == d::DECLARED;
        if (!flag && !valued) {
            ++file_.ignored_directives;
            return;
        }
        if (flag && has_value) fail("@ " + std::string(name) + " takes no value");
        if (valued && value.empty()) fail("@ " + std::string(name) + " needs =VALUE");
        // A path reaches messages and the file system as it is written.
        if (has_control_character(value)) {
            fail("@ " + std::string(name) + ": the value " + quoted(value) +
                 " contains a control character");
        }
        file_.settings.push_back({at, std::string(name), std::string(value), line_});
    }

    size_t directive_count() const {
        return file_.blocks.size() + block_comments_.size() + file_.sub_blocks.size() +
               file_.mid_block_comments.size() + file_.multi_line_comments.size();
    }

    size_t text_size(directive_index::directive d) const {
        switch (d.kind) {
            case SUB_BLOCK:
                return file_.sub_blocks[d.index].comment.size();
            case MID_BLOCK_COMMENT:
                return file_.mid_block_comments[d.index].text.size();
            case MULTI_LINE_COMMENT:
                return file_.multi_line_comments[d.index].text.size();
            case BLOCK:
                return file_.blocks[d.index].title.size();
            default:
                return block_comments_[d.index].text.size();
        }
    }

    // Adds a copy of the directive offset bytes on, made by the L on line.
    template <typename item>
    void copy(std::vector<item>& items, directive_index::directive d, uint32_t offset, size_t line,
              directive_index& index) {
        item made = items[d.index];
        made.address = static_cast<uint16_t>(made.address + offset);
        made.copied_by = line;
        const auto at = made.address;
        items.push_back(std::move(made));
        index.add(at, {d.kind, static_cast<uint32_t>(items.size() - 1)});
    }

    // Repeats the sub-blocks and instruction comments in each loop's range
    // (blocks and their comments too when asked) count - 1 times. The
    // directives a loop copies are found through an index by address, never
    // by a pass over all of them, so that each loop costs what it copies.
    void expand_loops() {
        const bool any = std::any_of(loops_.begin(), loops_.end(),
                                     [](const loop_directive& loop) { return loop.count > 1; });
        if (!any) return;
        directive_index lines;   // sub-blocks and instruction comments
        directive_index blocks;  // blocks and their comments
        const auto index_all = [&](const auto& items, directive_kind kind, directive_index& index) {
            for (size_t i = 0; i < items.size(); ++i) {
                index.add(items[i].address, {kind, static_cast<uint32_t>(i)});
            }
            work_ += items.size();
        };
        index_all(file_.sub_blocks, SUB_BLOCK, lines);
        index_all(file_.mid_block_comments, MID_BLOCK_COMMENT, lines);
        index_all(file_.multi_line_comments, MULTI_LINE_COMMENT, lines);
        index_all(file_.blocks, BLOCK, blocks);
        index_all(block_comments_, BLOCK_COMMENT, blocks);

        size_t directives = directive_count();
        size_t copied_text = 0;
        std::vector<directive_index::directive> found;
        for (const loop_directive& loop : loops_) {
            if (loop.count < 2) continue;
            const uint32_t end = loop.start + loop.length;
            found.clear();
            lines.find(loop.start, end, found, work_);
            if (loop.blocks) blocks.find(loop.start, end, found, work_);
            const uint64_t copies = uint64_t{loop.count - 1};
            if (directives + found.size() * copies > MAX_EXPANDED_DIRECTIVES) {
                fail_at(loop.line, "the loop makes too many directives (more than " +
                                       std::to_string(MAX_EXPANDED_DIRECTIVES) +
                                       " with the file's own)");
            }
            uint64_t text = 0;
            for (const directive_index::directive d : found) text += text_size(d);
            if (copied_text + text * copies > MAX_COPIED_TEXT) {
                fail_at(loop.line, "the loop copies too much comment text (more than " +
                                       std::to_string(MAX_COPIED_TEXT >> 20) + " MiB in all)");
            }
            directives += found.size() * copies;
            copied_text += text * copies;
            work_ += found.size() * copies + text * copies;
            for (uint32_t n = 1; n < loop.count; ++n) {
                const uint32_t offset = n * loop.length;
                for (const directive_index::directive d : found) {
                    switch (d.kind) {
                        case SUB_BLOCK:
                            copy(file_.sub_blocks, d, offset, loop.line, lines);
                            break;
                        case MID_BLOCK_COMMENT:
                            copy(file_.mid_block_comments, d, offset, loop.line, lines);
                            break;
                        case MULTI_LINE_COMMENT:
                            copy(file_.multi_line_comments, d, offset, loop.line, lines);
                            break;
                        case BLOCK:
                            copy(file_.blocks, d, offset, loop.line, blocks);
                            break;
                        default:
                            copy(block_comments_, d, offset, loop.line, blocks);
                            break;
                    }
                }
            }
        }
    }

    // Stable, in one pass over the items and one over the addresses.
    template <typename item>
    void sort_by_address(std::vector<item>& items) {
        work_ += items.size();
        const auto by_address = [](const item& a, const item& b) { return a.address < b.address; };
        if (std::is_sorted(items.begin(), items.end(), by_address)) return;
        std::vector<uint32_t> starts(ADDRESS_SPACE + 1, 0);
        for (const item& i : items) ++starts[i.address + 1u];
        for (uint32_t a = 0; a < ADDRESS_SPACE; ++a) starts[a + 1] += starts[a];
        std::vector<item> sorted(items.size());
        for (item& i : items) sorted[starts[i.address]++] = std::move(i);
        items.swap(sorted);
        work_ += items.size() + ADDRESS_SPACE;
    }

    void check_blocks() {
        work_ += file_.blocks.size();
        for (size_t i = 1; i < file_.blocks.size(); ++i) {
            const control_block& block = file_.blocks[i];
            const control_block& before = file_.blocks[i - 1];
            if (block.address != before.address) continue;
            const size_t later = std::max(directive_line(block.line, block.copied_by),
                                          directive_line(before.line, before.copied_by));
            if (block.copied_by == 0 && before.copied_by == 0) {
                fail_at(later, "a second block at " + hex16(block.address) +
                                   " (the first is on line " +
                                   std::to_string(std::min(block.line, before.line)) + ")");
            }
            fail_at(later,
                    "two blocks at " + hex16(block.address) + " (" +
                        two_origins(before.line, before.copied_by, block.line, block.copied_by) +
                        ")");
        }
    }

    void attach_block_comments() {
        work_ += block_comments_.size();
        if (block_comments_.empty()) return;
        std::vector<uint32_t> block_at(ADDRESS_SPACE, NONE);
        for (size_t i = 0; i < file_.blocks.size(); ++i) {
            block_at[file_.blocks[i].address] = static_cast<uint32_t>(i);
        }
        work_ += file_.blocks.size() + ADDRESS_SPACE;
        for (block_comment& comment : block_comments_) {
            const uint32_t found = block_at[comment.address];
            if (found == NONE) {
                fail_about(comment.line, comment.copied_by,
                           std::string(1, comment.letter) + " " + hex16(comment.address) +
                               ": no block starts at this address");
            }
            control_block& block = file_.blocks[found];
            std::vector<std::string>& target = comment.letter == 'D'   ? block.description
                                               : comment.letter == 'R' ? block.registers
                                                                       : block.end_comments;
            target.push_back(std::move(comment.text));
        }
    }

    void check_sub_blocks() {
        const std::vector<control_sub_block>& subs = file_.sub_blocks;
        const std::vector<control_block>& blocks = file_.blocks;
        work_ += 2 * subs.size() + blocks.size();
        for (size_t i = 1; i < subs.size(); ++i) {
            const control_sub_block& a = subs[i - 1];
            const control_sub_block& b = subs[i];
            if (a.address != b.address) continue;
            fail_at(
                std::max(directive_line(a.line, a.copied_by), directive_line(b.line, b.copied_by)),
                "two sub-blocks at " + hex16(b.address) + " (" +
                    two_origins(a.line, a.copied_by, b.line, b.copied_by) + ")");
        }
        // The blocks and the sub-blocks are both in address order: the block
        // after each sub-block's is found in one pass.
        size_t next_block = 0;
        for (size_t i = 0; i < subs.size(); ++i) {
            const control_sub_block& sub = subs[i];
            if (blocks.empty() || sub.address < blocks.front().address) {
                fail_about(sub.line, sub.copied_by,
                           "the sub-block at " + hex16(sub.address) + " lies in no block");
            }
            if (!sub.length) continue;
            while (next_block < blocks.size() && blocks[next_block].address <= sub.address) {
                ++next_block;
            }
            const uint32_t block_end =
                next_block < blocks.size() ? blocks[next_block].address : ADDRESS_SPACE;
            const uint32_t end = sub.address + *sub.length;
            if (i + 1 < subs.size() && subs[i + 1].address < end) {
                const control_sub_block& next = subs[i + 1];
                fail_about(sub.line, sub.copied_by,
                           "the sub-block " + hex16(sub.address) + "-" + hex16(end - 1) +
                               " overlaps the one at " + hex16(next.address) + " (" +
                               directive_origin(next.line, next.copied_by) + ")");
            }
            if (end > block_end) {
                fail_about(sub.line, sub.copied_by,
                           "the sub-block " + hex16(sub.address) + "-" + hex16(end - 1) +
                               " runs past the end of its block at " + hex16(block_end - 1));
            }
        }
    }

    // One name, one address: the assemblers refuse a label defined twice.
    void check_labels() {
        work_ += file_.labels.size();
        std::unordered_map<std::string_view, const control_label*> by_name;
        by_name.reserve(file_.labels.size());
        for (const control_label& label : file_.labels) {
            const auto [found, added] = by_name.emplace(label.name, &label);
            if (added || found->second->address == label.address) continue;
            const control_label& first = found->second->line < label.line ? *found->second : label;
            const control_label& second = found->second->line < label.line ? label : *found->second;
            fail_at(second.line, "label " + label.name + " is already given to " +
                                     hex16(first.address) + " on line " +
                                     std::to_string(first.line));
        }
    }

    control_file file_;
    size_t line_ = 0;
    size_t& work_;
    std::vector<block_comment> block_comments_;
    std::vector<loop_directive> loops_;
};

}  // namespace

std::optional<block_kind> block_kind_of(char letter) {
    for (const kind_letter& known : KIND_LETTERS) {
        if (known.letter == letter) return known.kind;
    }
    return std::nullopt;
}

char block_letter(block_kind kind) {
    for (const kind_letter& known : KIND_LETTERS) {
        if (known.kind == kind) return known.letter;
    }
    return 'b';
}

control_file read_control_file(std::string_view text, const std::string& file_name) {
    size_t work = 0;
    return read_control_file(text, file_name, work);
}

control_file read_control_file(std::string_view text, const std::string& file_name, size_t& work) {
    work = 0;
    return reader(file_name, work).read(text);
}

std::string ignored_lines_note(const control_file& file) {
    std::vector<std::string> parts;
    const auto count = [&](size_t n, const char* one, const char* many) {
        if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(file.ignored_non_entry_lines, "'>' line", "'>' lines");
    count(file.ignored_directives, "@ directive dir80 does not use",
          "@ directives dir80 does not use");
    count(file.ignored_statement_lengths, "statement-length list or number base",
          "statement-length lists or number bases");
    if (parts.empty()) return {};
    std::string note = file.file_name + ": ignored ";
    for (size_t i = 0; i < parts.size(); ++i) {
        note += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return spelled_out(note);
}

std::string control_line_prefix(const control_file& file, size_t line) {
    return file.file_name + ":" + std::to_string(line) + ": ";
}

std::string directive_origin(size_t line, size_t copied_by) {
    std::string origin = "line " + std::to_string(line);
    if (copied_by != 0) origin += " copied by the L on line " + std::to_string(copied_by);
    return origin;
}

size_t directive_line(size_t line, size_t copied_by) { return copied_by != 0 ? copied_by : line; }

std::string directive_message(const control_file& file, size_t line, size_t copied_by,
                              const std::string& what) {
    std::string message = control_line_prefix(file, directive_line(line, copied_by)) + what;
    if (copied_by != 0) {
        message += "; copied from line " + std::to_string(line) + " by the L on line " +
                   std::to_string(copied_by);
    }
    return message;
}

}  // namespace dir80_host
