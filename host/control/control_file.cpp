// SPDX-License-Identifier: MIT
#include "control/control_file.h"

#include <algorithm>
#include <map>

#include "errors.h"
#include "image/numbers.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

// Loops copy directives; past this many the file is refused rather than
// grown without bound.
constexpr size_t MAX_DIRECTIVES = 1'000'000;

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
    return std::string(text);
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

// Text from the file, in quotes, cut short so that a message stays a line.
std::string quoted(std::string_view text) {
    constexpr size_t SHOWN = 40;
    if (text.size() <= SHOWN) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, SHOWN)) + "...'";
}

// The raw comment directives D, R and E, attached to their blocks once every
// block is known.
struct block_comment {
    char letter;
    uint16_t address;
    std::string text;
    size_t line;
};

struct loop_directive {
    uint16_t start;
    uint32_t length;
    uint32_t count;
    bool blocks;
    size_t line;
};

class reader {
public:
    explicit reader(const std::string& file_name) { file_.file_name = file_name; }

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
            read_line(text.substr(0, newline));
            if (newline == std::string_view::npos) break;
            text.remove_prefix(newline + 1);
        }
        expand_loops();
        sort_all();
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
            block_comments_.push_back({letter, address(field), std::string(text), line_});
        } else if (letter == 'N') {
            const auto [field, text] = split_field(rest);
            file_.mid_block_comments.push_back(
                {address(field), std::nullopt, std::string(text), line_});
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
        file_.blocks.push_back({address(field), kind, std::string(title), {}, {}, {}, line_});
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
        const bool valued = name == d::INLINE || name == d::EXECUTION_MAP || name == d::DECLARED ||
                            name == d::DISPATCH;
        if (!flag && !valued) {
            ++file_.ignored_directives;
            return;
        }
        if (flag && has_value) fail("@ " + std::string(name) + " takes no value");
        if (valued && value.empty()) fail("@ " + std::string(name) + " needs =VALUE");
        file_.settings.push_back({at, std::string(name), std::string(value), line_});
    }

    // Repeats the sub-blocks and instruction comments in each loop's range
    // (blocks and their comments too when asked) count - 1 times.
    void expand_loops() {
        for (const loop_directive& loop : loops_) {
            const uint32_t end = loop.start + loop.length;
            const auto inside = [&](uint16_t a) { return a >= loop.start && a < end; };
            for (uint32_t copy = 1; copy < loop.count; ++copy) {
                const uint32_t offset = copy * loop.length;
                const auto moved = [&](auto item) {
                    item.address = static_cast<uint16_t>(item.address + offset);
                    return item;
                };
                repeat(file_.sub_blocks, inside, moved, loop.line);
                repeat(file_.mid_block_comments, inside, moved, loop.line);
                repeat(file_.multi_line_comments, inside, moved, loop.line);
                if (!loop.blocks) continue;
                repeat(file_.blocks, inside, moved, loop.line);
                repeat(block_comments_, inside, moved, loop.line);
            }
        }
    }

    template <typename item, typename test, typename move>
    void repeat(std::vector<item>& items, const test& inside, const move& moved, size_t line) {
        const size_t original = items.size();
        for (size_t i = 0; i < original; ++i) {
            if (!inside(items[i].address)) continue;
            if (items.size() >= MAX_DIRECTIVES) fail_at(line, "the loop makes too many directives");
            items.push_back(moved(items[i]));
        }
    }

    void sort_all() {
        const auto by_address = [](const auto& a, const auto& b) { return a.address < b.address; };
        std::stable_sort(file_.blocks.begin(), file_.blocks.end(), by_address);
        std::stable_sort(file_.sub_blocks.begin(), file_.sub_blocks.end(), by_address);
        std::stable_sort(file_.mid_block_comments.begin(), file_.mid_block_comments.end(),
                         by_address);
        std::stable_sort(file_.multi_line_comments.begin(), file_.multi_line_comments.end(),
                         by_address);
        std::stable_sort(file_.labels.begin(), file_.labels.end(), by_address);
    }

    void check_blocks() const {
        for (size_t i = 1; i < file_.blocks.size(); ++i) {
            const control_block& block = file_.blocks[i];
            const control_block& before = file_.blocks[i - 1];
            if (block.address == before.address) {
                fail_at(std::max(block.line, before.line),
                        "a second block at " + hex16(block.address) + " (the first is on line " +
                            std::to_string(std::min(block.line, before.line)) + ")");
            }
        }
    }

    void attach_block_comments() {
        for (block_comment& comment : block_comments_) {
            const auto found = std::lower_bound(
                file_.blocks.begin(), file_.blocks.end(), comment.address,
                [](const control_block& block, uint16_t a) { return block.address < a; });
            if (found == file_.blocks.end() || found->address != comment.address) {
                fail_at(comment.line, std::string(1, comment.letter) + " " +
                                          hex16(comment.address) +
                                          ": no block starts at this address");
            }
            std::vector<std::string>& target = comment.letter == 'D'   ? found->description
                                               : comment.letter == 'R' ? found->registers
                                                                       : found->end_comments;
            target.push_back(std::move(comment.text));
        }
    }

    // The end of the block that holds address, one past its last byte.
    uint32_t block_end(uint16_t address) const {
        const auto next = std::upper_bound(
            file_.blocks.begin(), file_.blocks.end(), address,
            [](uint16_t a, const control_block& block) { return a < block.address; });
        return next == file_.blocks.end() ? ADDRESS_SPACE : next->address;
    }

    void check_sub_blocks() const {
        const std::vector<control_sub_block>& subs = file_.sub_blocks;
        for (size_t i = 1; i < subs.size(); ++i) {
            if (subs[i - 1].address != subs[i].address) continue;
            const size_t first = std::min(subs[i].line, subs[i - 1].line);
            const size_t second = std::max(subs[i].line, subs[i - 1].line);
            fail_at(second, "two sub-blocks at " + hex16(subs[i].address) + " (lines " +
                                std::to_string(first) + " and " + std::to_string(second) + ")");
        }
        for (size_t i = 0; i < subs.size(); ++i) {
            const control_sub_block& sub = subs[i];
            if (file_.blocks.empty() || sub.address < file_.blocks.front().address) {
                fail_at(sub.line, "the sub-block at " + hex16(sub.address) + " lies in no block");
            }
            if (!sub.length) continue;
            const uint32_t end = sub.address + *sub.length;
            if (i + 1 < subs.size() && subs[i + 1].address < end) {
                fail_at(sub.line, "the sub-block " + hex16(sub.address) + "-" + hex16(end - 1) +
                                      " overlaps the one at " + hex16(subs[i + 1].address) +
                                      " (line " + std::to_string(subs[i + 1].line) + ")");
            }
            if (end > block_end(sub.address)) {
                fail_at(sub.line, "the sub-block " + hex16(sub.address) + "-" + hex16(end - 1) +
                                      " runs past the end of its block at " +
                                      hex16(block_end(sub.address) - 1));
            }
        }
    }

    // One name, one address: the assemblers refuse a label defined twice.
    void check_labels() const {
        std::map<std::string, const control_label*> by_name;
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
    return reader(file_name).read(text);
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
    return note;
}

std::string control_line_prefix(const control_file& file, size_t line) {
    return file.file_name + ":" + std::to_string(line) + ": ";
}

}  // namespace dir80_host
