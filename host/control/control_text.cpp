// SPDX-License-Identifier: MIT
#include "control/control_text.h"

namespace dir80_host {

namespace {

std::string joined(const std::vector<std::string_view>& lines, size_t first, size_t end) {
    std::string text;
    for (size_t i = first; i < end; ++i) {
        if (i > first) text += '\n';
        text += lines[i];
    }
    return text;
}

// Runs of lines between separators, each joined into one text.
std::vector<std::string> split_at(const std::vector<std::string_view>& lines, size_t first,
                                  size_t end, const char* separator) {
    std::vector<std::string> parts;
    size_t start = first;
    for (size_t i = first; i <= end; ++i) {
        if (i < end && lines[i] != separator) continue;
        if (i > start) parts.push_back(joined(lines, start, i));
        start = i + 1;
    }
    return parts;
}

std::vector<std::string> registers_in(const std::vector<std::string_view>& lines, size_t first,
                                      size_t end) {
    std::vector<std::string> registers;
    for (size_t i = first; i < end; ++i) {
        const std::string_view line = lines[i];
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string_view::npos && line[start] == '.' && !registers.empty()) {
            const size_t rest = line.find_first_not_of(' ', start + 1);
            registers.back() += '\n';
            if (rest != std::string_view::npos) registers.back() += line.substr(rest);
        } else if (start != std::string_view::npos) {
            registers.emplace_back(line);
        }
    }
    return registers;
}

}  // namespace

std::vector<std::string_view> lines_of(const control_text& text) {
    std::vector<std::string_view> lines;
    if (!text.first.empty() || text.more.empty()) lines.push_back(text.first);
    for (const continuation_line& line : text.more) lines.push_back(line.text);
    return lines;
}

entry_header header_of(const control_text& text) {
    entry_header header;
    if (text.more.empty()) {
        if (!text.first.empty()) header.title.push_back(text.first);
        return header;
    }
    const std::vector<std::string_view> lines = lines_of(text);
    std::vector<std::pair<size_t, size_t>> sections;
    size_t start = 0;
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (i < lines.size() && !lines[i].empty()) continue;
        sections.emplace_back(start, i);
        start = i + 1;
    }
    if (!sections.empty() && sections[0].second > sections[0].first) {
        header.title.push_back(joined(lines, sections[0].first, sections[0].second));
    }
    if (sections.size() > 1) header.description = split_at(lines, sections[1].first, sections[1].second, ".");
    if (sections.size() > 2) header.registers = registers_in(lines, sections[2].first, sections[2].second);
    for (size_t s = 3; s < sections.size(); ++s) {
        for (std::string& part : split_at(lines, sections[s].first, sections[s].second, ".")) {
            header.start.push_back(std::move(part));
        }
    }
    // A lone dot stands for an empty section.
    if (header.description.size() == 1 && header.description[0].empty()) header.description.clear();
    return header;
}

std::vector<std::string> paragraphs_of(const control_text& text) {
    // One line is one paragraph, or none for a lone dot.
    if (text.more.empty()) {
        if (text.first == ".") return {};
        return {text.first};
    }
    const std::vector<std::string_view> lines = lines_of(text);
    return split_at(lines, 0, lines.size(), ".");
}

std::vector<std::string> registers_of(const control_text& text) {
    const std::vector<std::string_view> lines = lines_of(text);
    return registers_in(lines, 0, lines.size());
}

std::string instruction_comment_of(const control_text& text) {
    if (text.more.empty()) return comment_of_dots(text.first);
    const std::vector<std::string_view> lines = lines_of(text);
    return joined(lines, 0, lines.size());
}

}  // namespace dir80_host
