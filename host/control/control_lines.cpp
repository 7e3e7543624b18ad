// SPDX-License-Identifier: MIT
#include "control/control_lines.h"

#include "image/bank_address.h"

namespace dir80_host {

namespace {

// A comment of dots alone gets one more, which the reader takes off.
std::string dotted(const std::string& text) {
    if (!text.empty() && text.find_first_not_of('.') == std::string::npos) return "." + text;
    return text;
}

std::string with_text(std::string line, const std::string& text) {
    if (!text.empty()) line += " " + text;
    return line + '\n';
}

std::string part_text(const length_part& part) {
    return part.letters + (part.count ? std::to_string(*part.count) : std::string());
}

}  // namespace

std::string address_text(uint32_t address, bank_id bank) {
    static constexpr char UPPER_DIGITS[] = "0123456789ABCDEF";
    std::string text = bank_prefix(bank) + "$";
    for (int shift = 12; shift >= 0; shift -= 4) text += UPPER_DIGITS[(address >> shift) & 0xf];
    return text;
}

std::string lengths_field(const sub_block_lengths& lengths) {
    if (!lengths.length && lengths.letters.empty() && lengths.groups.empty()) return {};
    std::string field = "," + lengths.letters + (lengths.length ? std::to_string(*lengths.length) : std::string());
    for (const length_group& group : lengths.groups) {
        field += ',';
        for (size_t i = 0; i < group.parts.size(); ++i) field += (i > 0 ? ":" : "") + part_text(group.parts[i]);
        if (group.repeat != 1) field += "*" + std::to_string(group.repeat);
    }
    return field;
}

std::string block_line(const control_block& block) {
    if (!block.raw.empty()) return std::string(block.raw) + '\n';
    return with_text(std::string(1, block_letter(block.kind)) + " " + address_text(block.address, block.bank), block.text.first);
}

std::string sub_block_line(const control_sub_block& sub) {
    if (!sub.raw.empty()) return std::string(sub.raw) + '\n';
    const char letter = sub.kind ? static_cast<char>(block_letter(*sub.kind) - 'a' + 'A') : ' ';
    const std::string comment = sub.comment.more.empty() ? dotted(sub.comment.first) : sub.comment.first;
    return with_text(std::string(1, letter) + " " + address_text(sub.address, sub.bank) + lengths_field(sub.lengths), comment);
}

std::string comment_line(const control_comment& comment) {
    if (!comment.raw.empty()) return std::string(comment.raw) + '\n';
    std::string line = std::string(1, comment.letter) + " " + address_text(comment.address, comment.bank);
    if (comment.letter == 'M') {
        if (comment.length || comment.each_instruction) {
            line += "," + (comment.length ? std::to_string(*comment.length) : std::string());
        }
        if (comment.each_instruction) line += ",1";
        return with_text(line, comment.text.more.empty() ? dotted(comment.text.first) : comment.text.first);
    }
    return with_text(line, comment.text.first);
}

std::string label_line(const control_label& label) {
    if (!label.raw.empty()) return std::string(label.raw) + '\n';
    return "@ " + address_text(label.address, label.bank) + " label=" + (label.entry_point ? "*" : "") + label.name + '\n';
}

std::string setting_line(const control_setting& setting) {
    if (!setting.raw.empty()) return std::string(setting.raw) + '\n';
    return "@ " + address_text(setting.address, setting.bank) + " " + setting.name +
           (setting.value.empty() ? "" : "=" + setting.value) + '\n';
}

std::string continuation_lines(const control_text& text) {
    std::string lines;
    for (const continuation_line& line : text.more) {
        lines += line.mark;
        if (!line.text.empty()) lines += " " + line.text;
        lines += '\n';
    }
    return lines;
}

}  // namespace dir80_host
