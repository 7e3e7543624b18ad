// SPDX-License-Identifier: MIT
#include "control/control_file.h"

#include <unordered_map>

#include "errors.h"
#include "image/bank_address.h"
#include "image/numbers.h"
#include "quoted_text.h"
#include "symbols/symbol_table.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string_view trim_end(std::string_view text) {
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

bool has_control_character(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// Decimal, $hex or %binary, as SkoolKit writes them; 0x too.
std::optional<uint32_t> number(std::string_view field) {
    if (field.empty()) return std::nullopt;
    if (field[0] == '%') {
        if (field.size() == 1 || field.size() > 33) return std::nullopt;
        uint32_t value = 0;
        for (const char c : field.substr(1)) {
            if (c != '0' && c != '1') return std::nullopt;
            value = value << 1 | static_cast<uint32_t>(c - '0');
        }
        return value;
    }
    const char first = field[0];
    if (first != '$' && !(first >= '0' && first <= '9')) return std::nullopt;
    if (field.back() == 'h' || field.back() == 'H') return std::nullopt;
    return parse_number(field);
}

struct kind_letter {
    block_kind kind;
    char letter;
};

constexpr kind_letter KIND_LETTERS[] = {
    {block_kind::bytes, 'b'},  {block_kind::code, 'c'},  {block_kind::game_status, 'g'},
    {block_kind::ignore, 'i'}, {block_kind::zeros, 's'}, {block_kind::text, 't'},
    {block_kind::unused, 'u'}, {block_kind::words, 'w'},
};

constexpr std::string_view SUB_BLOCK_LETTERS = "BCSTW";

bool is_flag_setting(std::string_view name) {
    namespace d = control_directive;
    return name == d::ENTRY || name == d::EXECUTED || name == d::NO_GUESS ||
           name == d::DATA_LABELS || name == d::JUMP_TABLE;
}

bool is_valued_setting(std::string_view name) {
    namespace d = control_directive;
    return name == d::INLINE || name == d::EXECUTION_MAP || name == d::DECLARED ||
           name == d::DISPATCH || name == d::BANK_CALL;
}

class reader {
public:
    explicit reader(const std::string& file_name) { file_.file_name = file_name; }

    control_file read(std::string_view whole) {
        file_.text = std::make_shared<const std::string>(whole);
        std::string_view text = *file_.text;
        // Some editors begin a UTF-8 file with a byte order mark.
        constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";
        if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
            text.remove_prefix(BYTE_ORDER_MARK.size());
        }
        reserve(text);
        size_t line_number = 0;
        while (!text.empty()) {
            const size_t newline = text.find('\n');
            line_ = ++line_number;
            read_line(trim_end(text.substr(0, newline)));
            if (newline == std::string_view::npos) break;
            text.remove_prefix(newline + 1);
        }
        file_.last_line = line_number;
        return std::move(file_);
    }

private:
    // Room for each kind of directive at once, from a count of first letters.
    void reserve(std::string_view text) {
        size_t blocks = 0, subs = 0, comments = 0, at = 0, notes = 0;
        for (size_t start = 0; start < text.size();) {
            const char c = text[start];
            if (block_kind_of(c)) {
                ++blocks;
            } else if (SUB_BLOCK_LETTERS.find(c) != std::string_view::npos || is_blank(c)) {
                ++subs;
            } else if (c == 'D' || c == 'R' || c == 'N' || c == 'E' || c == 'M') {
                ++comments;
            } else if (c == '@' || c == '>') {
                ++at;
            } else if (c != '.' && c != ':' && c != 'L') {
                ++notes;
            }
            const size_t newline = text.find('\n', start);
            if (newline == std::string_view::npos) break;
            start = newline + 1;
        }
        file_.blocks.reserve(blocks);
        file_.sub_blocks.reserve(subs);
        file_.comments.reserve(comments);
        file_.labels.reserve(at);
        file_.notes.reserve(notes);
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw input_error(control_line_prefix(file_, line_) + what);
    }

    file_place place() const { return {line_, 0}; }

    void read_line(std::string_view line) {
        // Each directive keeps its line as it stands, a view into the text.
        const std::string_view raw = line;
        // "." lines continue the directive before them, across @ lines only.
        if (line.empty() || (line[0] != '.' && line[0] != ':' && line[0] != '@')) {
            last_text_ = nullptr;
        }
        if (trim(line).empty() || line[0] == '#' || line[0] == '%' || line[0] == ';') {
            control_note note;
            note.raw = raw;
            note.place = place();
            file_.notes.push_back(std::move(note));
            return;
        }
        const char letter = line[0];
        if (letter == '.' || letter == ':') {
            read_continuation(line, raw);
            return;
        }
        if (is_blank(letter)) {
            read_sub_block(std::nullopt, line, raw);
            return;
        }
        if (line.size() > 1 && !is_blank(line[1])) {
            fail("unknown directive " + quoted_user_text(split_field(line).first) +
                 ": a directive is one letter, then a blank and an address");
        }
        const std::string_view rest = line.substr(1);
        if (const std::optional<block_kind> kind = block_kind_of(letter)) {
            read_block(*kind, rest, raw);
        } else if (SUB_BLOCK_LETTERS.find(letter) != std::string_view::npos) {
            read_sub_block(block_kind_of(static_cast<char>(letter - 'A' + 'a')), rest, raw);
        } else if (letter == 'D' || letter == 'R' || letter == 'N' || letter == 'E') {
            read_comment(letter, rest, raw);
        } else if (letter == 'M') {
            read_multi_line_comment(rest, raw);
        } else if (letter == 'L') {
            read_loop(rest, raw);
        } else if (letter == '@') {
            read_at_directive(rest, raw);
        } else if (letter == '>') {
            read_non_entry(rest, raw);
        } else {
            fail("unknown directive " + quoted_user_text(std::string_view(&letter, 1)) +
                 " (known: b c g i s t u w, B C S T W, D E M N R, L, @, >, . and :)");
        }
    }

    // The address of field, and its bank where it carries one.
    uint16_t address(std::string_view field, bank_id* bank = nullptr) const {
        if (field.empty()) fail("no address");
        const std::optional<bank_split> split = split_bank_prefix(field);
        if (!split) fail("bad bank in " + quoted_user_text(field) + ": expected one or two hexadecimal digits");
        if (split->bank != NO_BANK) {
            if (!bank) fail("this address takes no bank: " + quoted_user_text(field));
            field = split->rest;
            if (field.empty()) fail("no address after the bank");
        }
        if (bank) *bank = split->bank;
        const std::optional<uint32_t> value = number(field);
        if (!value) fail("bad address " + quoted_user_text(field) + ": expected decimal or $hex");
        if (*value >= ADDRESS_SPACE) {
            fail("address " + quoted_user_text(field) + " lies outside 64 KiB");
        }
        return static_cast<uint16_t>(*value);
    }

    // A "." line after a directive with text adds a line to it; after
    // anything else it is kept as it stands.
    void read_continuation(std::string_view line, std::string_view raw) {
        std::string_view text = line.substr(1);
        if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (last_text_) {
            last_text_->more.push_back({line[0], spelled_out(text)});
            return;
        }
        file_.warnings.push_back(control_line_prefix(file_, line_) + "a '" +
                                 std::string(1, line[0]) +
                                 "' line follows no directive with text; it is kept as it stands");
        control_note note;
        note.raw = raw;
        note.place = place();
        file_.notes.push_back(std::move(note));
    }

    template <typename item>
    item& add(std::vector<item>& items, std::string_view raw) {
        items.emplace_back();
        items.back().raw = raw;
        items.back().place = place();
        items.back().paged_bank = paged_bank_;
        return items.back();
    }

    void read_block(block_kind kind, std::string_view rest, std::string_view raw) {
        const auto [field, title] = split_field(rest);
        control_block& block = add(file_.blocks, raw);
        block.address = address(field, &block.bank);
        block.kind = kind;
        block.text.first = spelled_out(title);
        last_text_ = &block.text;
    }

    // "ADDR[,LENGTH[,SUBLENGTHS]]" or "ADDR-END[,SUBLENGTHS]", then a comment.
    void read_sub_block(std::optional<block_kind> kind, std::string_view rest,
                        std::string_view raw) {
        const auto [field, comment] = split_field(rest);
        control_sub_block sub;
        sub.raw = raw;
        sub.place = place();
        sub.paged_bank = paged_bank_;
        sub.kind = kind;
        sub.comment.first = spelled_out(comment);
        const size_t comma = field.find(',');
        const std::string_view start = field.substr(0, comma);
        const std::string_view lengths =
            comma == std::string_view::npos ? std::string_view{} : field.substr(comma + 1);
        const size_t dash = start.find('-');
        sub.address = address(start.substr(0, dash), &sub.bank);
        std::optional<std::string> bad;
        if (dash != std::string_view::npos) {
            bank_id end_bank = NO_BANK;
            const uint16_t end = address(start.substr(dash + 1), &end_bank);
            if (end_bank != NO_BANK && end_bank != sub.bank) {
                fail("range " + quoted_user_text(start) + " ends in another bank");
            }
            if (end < sub.address) {
                fail("range " + quoted_user_text(start) + " ends before it starts");
            }
            if (comma != std::string_view::npos) bad = parse_sub_block_lengths("," + std::string(lengths), sub.lengths);
            sub.lengths.length = uint32_t{end} - sub.address + 1;
            sub.lengths.range = true;
        } else if (comma != std::string_view::npos) {
            bad = parse_sub_block_lengths(lengths, sub.lengths);
        }
        if (bad) fail(*bad + " in " + quoted_user_text(field));
        if (sub.lengths.length && sub.address + *sub.lengths.length > ADDRESS_SPACE) {
            fail("the sub-block at " + hex16(sub.address) + " runs past 0xffff");
        }
        file_.sub_blocks.push_back(std::move(sub));
        last_text_ = &file_.sub_blocks.back().comment;
    }

    void read_comment(char letter, std::string_view rest, std::string_view raw) {
        const auto [field, text] = split_field(rest);
        control_comment& comment = add(file_.comments, raw);
        comment.letter = letter;
        comment.address = address(field, &comment.bank);
        comment.text.first = spelled_out(text);
        last_text_ = &comment.text;
    }

    // "M ADDR[,LENGTH[,REPEAT]] text".
    void read_multi_line_comment(std::string_view rest, std::string_view raw) {
        const auto [field, text] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        if (parts.size() > 3) fail("an M directive takes an address, a length and a repeat flag");
        control_comment& comment = add(file_.comments, raw);
        comment.letter = 'M';
        comment.address = address(parts[0], &comment.bank);
        comment.text.first = spelled_out(text);
        if (parts.size() > 1 && !parts[1].empty()) {
            const std::optional<uint32_t> length = number(parts[1]);
            if (!length || *length == 0 || *length > ADDRESS_SPACE) {
                fail("bad length " + quoted_user_text(parts[1]));
            }
            if (comment.address + *length > ADDRESS_SPACE) {
                fail("the comment at " + hex16(comment.address) + " runs past 0xffff");
            }
            comment.length = length;
        }
        if (parts.size() > 2) {
            if (parts[2] != "0" && parts[2] != "1") fail("the repeat field of M is 0 or 1");
            comment.each_instruction = parts[2] == "1";
        }
        last_text_ = &comment.text;
    }

    void read_loop(std::string_view rest, std::string_view raw) {
        const auto [field, extra] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        if (!extra.empty() || parts.size() < 3 || parts.size() > 4) {
            fail("expected L start,length,count[,flags]");
        }
        control_loop loop;
        loop.raw = raw;
        loop.place = place();
        loop.paged_bank = paged_bank_;
        loop.start = address(parts[0], &loop.bank);
        const std::optional<uint32_t> span = number(parts[1]);
        const std::optional<uint32_t> count = number(parts[2]);
        if (!span || *span == 0 || *span > ADDRESS_SPACE) {
            fail("bad loop length " + quoted_user_text(parts[1]));
        }
        if (!count || *count == 0) fail("bad loop count " + quoted_user_text(parts[2]));
        if (uint64_t{loop.start} + uint64_t{*span} * *count > ADDRESS_SPACE) {
            fail("the loop runs past 0xffff");
        }
        loop.length = *span;
        loop.count = *count;
        if (parts.size() == 4) {
            if (parts[3] != "0" && parts[3] != "1" && parts[3] != "2") {
                fail("the flags field of L is 0, 1 or 2");
            }
            loop.flags = static_cast<uint8_t>(parts[3][0] - '0');
        }
        file_.loops.push_back(std::move(loop));
    }

    // "> ADDR[,1] text": a line outside the entries, kept as it stands.
    void read_non_entry(std::string_view rest, std::string_view raw) {
        const auto [field, text] = split_field(rest);
        const std::vector<std::string_view> parts = split_commas(field);
        if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "0" && parts[1] != "1")) {
            fail("expected > address[,1] text");
        }
        control_kept& kept = add(file_.kept, raw);
        kept.letter = '>';
        kept.address = address(parts[0], &kept.bank);
        kept.value = std::string(text);
    }

    // "@ ADDR directive[=value]".
    void read_at_directive(std::string_view rest, std::string_view raw) {
        const auto [field, directive] = split_field(rest);
        bank_id bank = NO_BANK;
        const uint16_t at = address(field, &bank);
        const size_t equals = directive.find('=');
        const std::string_view name = trim(directive.substr(0, equals));
        const bool has_value = equals != std::string_view::npos;
        const std::string_view value =
            has_value ? trim(directive.substr(equals + 1)) : std::string_view{};
        if (name.empty()) fail("no directive after the address");
        namespace d = control_directive;
        if (name == "label") {
            read_label(at, bank, value, raw);
        } else if (name == d::REMARK && value.substr(0, d::REMARK_PREFIX.size()) == d::REMARK_PREFIX) {
            read_setting(at, trim(value.substr(d::REMARK_PREFIX.size())), raw).bank = bank;
        } else if (is_flag_setting(name) || is_valued_setting(name)) {
            read_setting(at, directive, raw).bank = bank;
        } else {
            control_kept& kept = add(file_.kept, raw);
            kept.address = at;
            kept.bank = bank;
            kept.name = std::string(name);
            kept.value = std::string(value);
            // SkoolKit's bank directive: the RAM bank at 0xc000 from here on.
            if (name == "bank") {
                const std::optional<uint32_t> page = number(value.substr(0, value.find(',')));
                if (!page || *page > 7) fail("@ bank takes a RAM bank, 0-7");
                paged_bank_ = static_cast<bank_id>(*page);
            }
        }
    }

    void read_label(uint16_t at, bank_id bank, std::string_view value, std::string_view raw) {
        control_label label;
        label.raw = raw;
        label.place = place();
        label.paged_bank = paged_bank_;
        label.address = at;
        label.bank = bank;
        if (!value.empty() && value.front() == '*') {
            label.entry_point = true;
            value.remove_prefix(1);
        }
        if (has_control_character(value)) {
            fail("label " + quoted_user_text(value) + " holds a control character");
        }
        if (value.find_first_of(" \t") != std::string_view::npos) {
            fail("label " + quoted_user_text(value) + " contains a blank");
        }
        if (value.size() > symbol_table::MAX_NAME_LENGTH) {
            fail("label is longer than " + std::to_string(symbol_table::MAX_NAME_LENGTH) +
                 " characters");
        }
        label.name = std::string(value);
        if (!label.name.empty()) {
            const auto [found, added] = names_.emplace(value, named_place{at, bank, line_});
            if (!added && (found->second.address != at || found->second.bank != bank)) {
                fail("label " + label.name + " is already given to " +
                     bank_address_text(found->second.bank, found->second.address) + " on line " +
                     std::to_string(found->second.line));
            }
        }
        file_.labels.push_back(std::move(label));
    }

    // "NAME" or "NAME=VALUE", dir80's own.
    control_setting& read_setting(uint16_t at, std::string_view text, std::string_view raw) {
        const size_t equals = text.find('=');
        const std::string_view name = trim(text.substr(0, equals));
        const bool has_value = equals != std::string_view::npos;
        const std::string_view value = has_value ? trim(text.substr(equals + 1)) : std::string_view{};
        if (!is_flag_setting(name) && !is_valued_setting(name)) {
            fail("unknown dir80 setting " + quoted_user_text(name));
        }
        if (is_flag_setting(name) && has_value) {
            fail("@ " + std::string(name) + " takes no value");
        }
        if (is_valued_setting(name) && value.empty()) {
            fail("@ " + std::string(name) + " needs =VALUE");
        }
        control_setting& setting = add(file_.settings, raw);
        setting.address = at;
        setting.name = std::string(name);
        setting.value = std::string(value);
        return setting;
    }

    control_file file_;
    size_t line_ = 0;
    // The text that "." lines add to: the last directive's, while only
    // such lines follow it.
    control_text* last_text_ = nullptr;
    struct named_place {
        uint16_t address;
        bank_id bank;
        size_t line;
    };
    // By the name as the file's text holds it.
    std::unordered_map<std::string_view, named_place> names_;
    bank_id paged_bank_ = NO_BANK;  // SkoolKit's @bank: the RAM bank at 0xc000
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

std::string control_line_prefix(const control_file& file, size_t line) {
    return file.file_name + ":" + std::to_string(line) + ": ";
}

std::string comment_of_dots(std::string_view text) {
    if (!text.empty() && text.find_first_not_of('.') == std::string_view::npos) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

}  // namespace dir80_host
