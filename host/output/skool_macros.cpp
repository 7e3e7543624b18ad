// SPDX-License-Identifier: MIT
#include "output/skool_macros.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "image/numbers.h"
#include "output/word_lines.h"

namespace dir80_host {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A small recursive-descent reader of SkoolKit's arithmetic: numbers,
// parentheses, unary minus and not, and the binary operators by the usual
// precedence.
class expression {
public:
    explicit expression(std::string_view text) : text_(text) {}

    std::optional<int64_t> value() {
        const std::optional<int64_t> result = binary(1);
        skip_blanks();
        if (!result || at_ != text_.size()) return std::nullopt;
        return result;
    }

private:
    struct op {
        const char* text;
        int level;
    };

    static constexpr op OPERATORS[] = {
        {"||", 1}, {"&&", 2}, {"==", 3}, {"!=", 3}, {"<=", 4}, {">=", 4}, {"<<", 6}, {">>", 6},
        {"**", 9}, {"|", 5},  {"^", 5},  {"&", 5},  {"<", 4},  {">", 4},  {"+", 7},  {"-", 7},
        {"*", 8},  {"/", 8},  {"%", 8},
    };
    static constexpr int LEVELS = 9;

    void skip_blanks() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }

    // The longest operator at the reading point, so that "**" is not read
    // as "*", nor "<<" as "<".
    const op* next_operator(int level) {
        skip_blanks();
        const op* longest = nullptr;
        for (const op& o : OPERATORS) {
            const std::string_view t(o.text);
            if (text_.substr(at_, t.size()) == t && (!longest || t.size() > std::string_view(longest->text).size())) {
                longest = &o;
            }
        }
        return longest && longest->level == level ? longest : nullptr;
    }

    std::optional<int64_t> binary(int level) {
        if (level > LEVELS) return unary();
        std::optional<int64_t> left = binary(level + 1);
        while (left) {
            const op* found = next_operator(level);
            if (!found) break;
            const std::string_view text(found->text);
            at_ += text.size();
            // Power binds to the right.
            const std::optional<int64_t> right = binary(text == "**" ? level : level + 1);
            if (!right) return std::nullopt;
            left = apply(text, *left, *right);
        }
        return left;
    }

    static std::optional<int64_t> apply(std::string_view o, int64_t a, int64_t b) {
        if (o == "||") return (a != 0 || b != 0) ? 1 : 0;
        if (o == "&&") return (a != 0 && b != 0) ? 1 : 0;
        if (o == "==") return a == b ? 1 : 0;
        if (o == "!=") return a != b ? 1 : 0;
        if (o == "<=") return a <= b ? 1 : 0;
        if (o == ">=") return a >= b ? 1 : 0;
        if (o == "<") return a < b ? 1 : 0;
        if (o == ">") return a > b ? 1 : 0;
        if (o == "|") return a | b;
        if (o == "^") return a ^ b;
        if (o == "&") return a & b;
        if (o == "<<" || o == ">>") {
            if (b < 0 || b > 62) return std::nullopt;
            return o == "<<" ? a << b : a >> b;
        }
        if (o == "+") return a + b;
        if (o == "-") return a - b;
        if (o == "*") return a * b;
        if (o == "/" || o == "%") {
            if (b == 0) return std::nullopt;
            return o == "/" ? a / b : a % b;
        }
        if (b < 0 || b > 62) return std::nullopt;
        int64_t power = 1;
        for (int64_t i = 0; i < b && power < (int64_t{1} << 32); ++i) power *= a;
        return power;
    }

    std::optional<int64_t> unary() {
        skip_blanks();
        if (at_ >= text_.size()) return std::nullopt;
        if (text_[at_] == '-' || text_[at_] == '!') {
            const char sign = text_[at_++];
            const std::optional<int64_t> operand = unary();
            if (!operand) return std::nullopt;
            return sign == '-' ? -*operand : (*operand == 0 ? 1 : 0);
        }
        if (text_[at_] == '(') {
            ++at_;
            const std::optional<int64_t> inner = binary(1);
            skip_blanks();
            if (!inner || at_ >= text_.size() || text_[at_] != ')') return std::nullopt;
            ++at_;
            return inner;
        }
        size_t end = at_;
        if (text_[end] == '$' || text_[end] == '%') ++end;
        while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end])) != 0) ++end;
        const std::string_view word = text_.substr(at_, end - at_);
        std::optional<uint32_t> number;
        if (!word.empty() && word[0] == '%') {
            if (word.size() < 2 || word.size() > 33) return std::nullopt;
            uint32_t bits = 0;
            for (const char c : word.substr(1)) {
                if (c != '0' && c != '1') return std::nullopt;
                bits = bits << 1 | static_cast<uint32_t>(c - '0');
            }
            number = bits;
        } else if (!word.empty() && (word[0] == '$' || is_digit(word[0])) && word.back() != 'h' &&
                   word.back() != 'H') {
            number = parse_number(word);
        }
        if (!number) return std::nullopt;
        at_ = end;
        return *number;
    }

    std::string_view text_;
    size_t at_ = 0;
};

constexpr std::string_view REGISTERS[] = {
    "af'", "bc'", "de'", "hl'", "ixh", "iyh", "ixl", "iyl", "a'", "b'", "c'", "d'", "e'",
    "f'",  "h'",  "l'",  "af",  "bc",  "de",  "hl",  "ix",  "iy", "sp", "pc", "a",  "b",
    "c",   "d",   "e",   "f",   "h",   "l",   "i",   "r",
};

class renderer {
public:
    renderer(std::string_view text, const std::vector<symbol>& labels) : text_(text), labels_(labels) {}

    rendered_text render() {
        while (at_ < text_.size()) {
            const size_t hash = text_.find('#', at_);
            if (hash == std::string_view::npos || hash + 1 >= text_.size()) break;
            size_t name_end = hash + 1;
            while (name_end < text_.size() && is_upper(text_[name_end])) ++name_end;
            out_.text.append(text_.substr(at_, hash - at_));
            at_ = hash;
            const std::string_view name = text_.substr(hash + 1, name_end - hash - 1);
            size_t end = name_end;
            bool done = false;
            if (name == "R") {
                done = reference(name_end, end);
            } else if (name == "N") {
                done = number(name_end, end);
            } else if (name == "REG") {
                done = register_name(name_end, end);
            } else if (name == "CHR") {
                done = character(name_end, end);
            }
            if (!done) {
                end = std::max(name_end, hash + 1);
                out_.text.append(text_.substr(hash, end - hash));
            }
            at_ = end;
        }
        out_.text.append(text_.substr(std::min(at_, text_.size())));
        return std::move(out_);
    }

private:
    // The text from at to the parenthesis that closes the one at at.
    std::optional<std::string_view> group(size_t at, size_t& end) const {
        if (at >= text_.size() || text_[at] != '(') return std::nullopt;
        int depth = 0;
        for (size_t i = at; i < text_.size(); ++i) {
            if (text_[i] == '(') ++depth;
            if (text_[i] == ')' && --depth == 0) {
                end = i + 1;
                return text_.substr(at + 1, i - at - 1);
            }
        }
        return std::nullopt;
    }

    // A plain number at at (decimal, $hex, %binary).
    std::optional<int64_t> plain_number(size_t at, size_t& end) const {
        size_t stop = at;
        if (stop < text_.size() && (text_[stop] == '$' || text_[stop] == '%')) ++stop;
        const bool hex = stop > at && text_[at] == '$';
        while (stop < text_.size() &&
               (is_digit(text_[stop]) || (hex && std::isxdigit(static_cast<unsigned char>(text_[stop])) != 0))) {
            ++stop;
        }
        if (stop == at) return std::nullopt;
        const std::optional<int64_t> value = evaluate_expression(text_.substr(at, stop - at));
        if (value) end = stop;
        return value;
    }

    // Numeric parameters: a parenthesised list, or plain numbers with commas.
    std::optional<std::vector<int64_t>> parameters(size_t at, size_t& end, size_t most) const {
        std::vector<int64_t> values;
        if (at < text_.size() && text_[at] == '(') {
            const std::optional<std::string_view> inner = group(at, end);
            if (!inner) return std::nullopt;
            size_t start = 0;
            int depth = 0;
            for (size_t i = 0; i <= inner->size(); ++i) {
                if (i < inner->size() && (*inner)[i] == '(') ++depth;
                if (i < inner->size() && (*inner)[i] == ')') --depth;
                if (i < inner->size() && ((*inner)[i] != ',' || depth > 0)) continue;
                const std::string_view piece = inner->substr(start, i - start);
                if (piece.empty()) {
                    values.push_back(-1);
                } else {
                    const std::optional<int64_t> value = evaluate_expression(piece);
                    if (!value) return std::nullopt;
                    values.push_back(*value);
                }
                start = i + 1;
            }
            return values.size() <= most ? std::optional(values) : std::nullopt;
        }
        size_t next = at;
        const std::optional<int64_t> first = plain_number(next, next);
        if (!first) return std::nullopt;
        values.push_back(*first);
        while (values.size() < most && next + 1 < text_.size() && text_[next] == ',') {
            size_t after = next + 1;
            if (after < text_.size() && text_[after] == ',') {
                values.push_back(-1);
                next = after;
                continue;
            }
            const std::optional<int64_t> value = plain_number(after, after);
            if (!value) break;
            values.push_back(*value);
            next = after;
        }
        end = next;
        return values;
    }

    bool reference(size_t at, size_t& end) {
        std::optional<int64_t> address;
        size_t next = at;
        if (at < text_.size() && text_[at] == '(') {
            const std::optional<std::string_view> inner = group(at, next);
            if (inner) address = evaluate_expression(*inner);
        } else {
            address = plain_number(at, next);
        }
        if (!address || *address < 0 || *address > 0xffff) return false;
        // @code and #anchor name other disassemblies and places on a page.
        for (const char mark : {'@', '#'}) {
            if (next < text_.size() && text_[next] == mark) {
                ++next;
                while (next < text_.size() &&
                       (std::isalnum(static_cast<unsigned char>(text_[next])) != 0 || text_[next] == '$')) {
                    ++next;
                }
            }
        }
        std::string shown;
        size_t after_text = next;
        if (const std::optional<std::string_view> link_text = group(next, after_text)) {
            shown = std::string(*link_text);
            next = after_text;
        } else {
            const auto value = static_cast<uint16_t>(*address);
            const std::string_view name = name_at(labels_, value);
            shown = name.empty() ? hex16(value) : std::string(name);
        }
        const size_t begin = out_.text.size();
        out_.text += shown;
        out_.links.push_back({begin, out_.text.size(), static_cast<uint16_t>(*address)});
        end = next;
        return true;
    }

    bool number(size_t at, size_t& end) {
        size_t next = at;
        const std::optional<std::vector<int64_t>> values = parameters(at, next, 5);
        if (!values || (*values)[0] < 0) return false;
        const int64_t value = (*values)[0];
        const auto given = [&](size_t i, int64_t otherwise) {
            return i < values->size() && (*values)[i] >= 0 ? (*values)[i] : otherwise;
        };
        const int64_t width = given(1, value < 0x100 ? 2 : 4);
        std::string prefix = "0x";
        std::string suffix;
        if (given(3, 0) == 1) {
            size_t after = next;
            prefix.clear();
            if (const std::optional<std::string_view> affixes = group(next, after)) {
                const size_t comma = affixes->find(',');
                prefix = std::string(affixes->substr(0, comma));
                if (comma != std::string_view::npos) suffix = std::string(affixes->substr(comma + 1));
                next = after;
            }
        }
        std::string digits;
        for (uint64_t v = static_cast<uint64_t>(value); v != 0 || digits.empty(); v >>= 4) {
            digits.insert(digits.begin(), "0123456789abcdef"[v & 0xf]);
        }
        if (static_cast<int64_t>(digits.size()) < width && width < 16) {
            digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
        }
        out_.text += prefix + digits + suffix;
        end = next;
        return true;
    }

    bool register_name(size_t at, size_t& end) {
        size_t next = at;
        if (const std::optional<std::string_view> text = group(at, next)) {
            for (const char c : *text) out_.text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            end = next;
            return true;
        }
        for (const std::string_view name : REGISTERS) {
            if (text_.substr(at, name.size()) == name) {
                out_.text += name;
                end = at + name.size();
                return true;
            }
        }
        return false;
    }

    bool character(size_t at, size_t& end) {
        size_t next = at;
        const std::optional<std::vector<int64_t>> values = parameters(at, next, 2);
        if (!values || (*values)[0] < 0) return false;
        const int64_t code = (*values)[0];
        const int64_t flags = values->size() > 1 && (*values)[1] > 0 ? (*values)[1] : 0;
        std::string shown;
        if ((flags & 2) != 0 && code == 94) {
            shown = "\u2191";
        } else if ((flags & 2) != 0 && code == 96) {
            shown = "\u00a3";
        } else if ((flags & 2) != 0 && code == 127) {
            shown = "\u00a9";
        } else if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code > 0x10ffff ||
                   (code >= 0xd800 && code < 0xe000)) {
            return false;  // a control character or no character at all
        } else {
            shown = utf8(static_cast<uint32_t>(code));
        }
        out_.text += shown;
        end = next;
        return true;
    }

    static std::string utf8(uint32_t code) {
        std::string out;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
        return out;
    }

    std::string_view text_;
    const std::vector<symbol>& labels_;
    size_t at_ = 0;
    rendered_text out_;
};

}  // namespace

std::optional<int64_t> evaluate_expression(std::string_view text) {
    return expression(text).value();
}

rendered_text render_skool_macros(std::string_view text, const std::vector<symbol>& labels) {
    if (text.find('#') == std::string_view::npos) return {std::string(text), {}};
    return renderer(text, labels).render();
}

}  // namespace dir80_host
