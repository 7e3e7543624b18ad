// SPDX-License-Identifier: MIT
// Control files in SkoolKit's format, as read: every line in the file's
// order, each directive with what it says and the text it was written as,
// so that a file read and written back keeps its structure. What the
// directives mean for an image (blocks cut to it, loops expanded, overlaps
// settled) is the plan's (control_plan.h). dir80's own settings travel as
// "@ ADDR NAME[=VALUE]", directives that SkoolKit does not act on; the
// reader also takes them as remarks, "@ ADDR rem=dir80 NAME[=VALUE]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_request.h"
#include "control/sub_block_lengths.h"
#include "image/banked_image.h"

namespace dir80_host {

// The letter of each block type: b c g i s t u w (sub-blocks in upper case).
std::optional<block_kind> block_kind_of(char letter);
char block_letter(block_kind kind);

// Where a directive stands in the file: directives read keep their line
// (rank 0); one that an edit adds takes the line of the directive it
// follows and a rank after it.
struct file_place {
    size_t line = 0;
    uint32_t rank = 0;
};
inline bool operator<(const file_place& a, const file_place& b) {
    return a.line != b.line ? a.line < b.line : a.rank < b.rank;
}

// A "." or ":" line after a directive: one more line of its text.
struct continuation_line {
    char mark;  // '.' or ':' (a continuation of the same instruction's comment)
    std::string text;
};

// The text of a directive: on its own line, then its "." and ":" lines.
struct control_text {
    std::string first;
    std::vector<continuation_line> more;
    bool empty() const { return first.empty() && more.empty(); }
};

// Every directive keeps the line it was read from, a view into the file's
// text (empty when an edit made or changed it; the writer then writes it
// afresh), and the bank its address names: dir80's "03:$8123", or for
// SkoolKit's "@ ADDR bank=N" the RAM bank paged in at 0xc000 where the
// line stands.
struct control_line {
    std::string_view raw;
    file_place place;
    bank_id bank = NO_BANK;
    bank_id paged_bank = NO_BANK;
};

// b c g i s t u w ADDR [title]: runs to the next block.
struct control_block : control_line {
    uint16_t address = 0;
    block_kind kind = block_kind::bytes;
    control_text text;  // the title, or with "." lines the whole entry header
};

// B C S T W ADDR[,LENGTH[,SUBLENGTHS]] [comment], or a blank directive of
// its block's kind (no kind).
struct control_sub_block : control_line {
    uint16_t address = 0;
    std::optional<block_kind> kind;
    sub_block_lengths lengths;
    control_text comment;
};

// D R N E ADDR text, and M ADDR[,LENGTH[,REPEAT]] text.
struct control_comment : control_line {
    char letter = 'N';
    uint16_t address = 0;
    std::optional<uint32_t> length;  // M only
    bool each_instruction = false;   // M with REPEAT 1
    control_text text;
};

// L START,LENGTH,COUNT[,FLAGS]: FLAGS 1 repeats blocks too, 2 leaves out
// an N comment at the loop's start.
struct control_loop : control_line {
    uint16_t start = 0;
    uint32_t length = 0;
    uint32_t count = 0;
    uint8_t flags = 0;
};

// @ ADDR label=NAME. "label=*NAME" also marks an entry point, "label=*"
// an entry point with a made-up name, "label=" no name at all.
struct control_label : control_line {
    uint16_t address = 0;
    std::string name;  // empty: none
    bool entry_point = false;
};

// One of dir80's own settings.
struct control_setting : control_line {
    uint16_t address = 0;
    std::string name;
    std::string value;
};

// Any other @ directive, and every ">" line: kept for writing back.
struct control_kept : control_line {
    uint16_t address = 0;
    char letter = '@';  // '@' or '>'
    std::string name;   // of an @ directive
    std::string value;
};

// Comment lines of the control file (#, %, ;) and blank lines.
struct control_note : control_line {};

// The whole file. Each list keeps the file's order; file_place orders
// them among each other.
struct control_file {
    std::string file_name;
    // The text read, which the lines' raw views, shared by every copy: one
    // block rather than a string for each of many thousand lines.
    std::shared_ptr<const std::string> text;
    std::vector<control_block> blocks;
    std::vector<control_sub_block> sub_blocks;
    std::vector<control_comment> comments;
    std::vector<control_loop> loops;
    std::vector<control_label> labels;
    std::vector<control_setting> settings;
    std::vector<control_kept> kept;
    std::vector<control_note> notes;
    std::vector<std::string> warnings;  // "FILE:LINE: ..." about lines kept as they stand
    size_t last_line = 0;  // the file's line count
    uint32_t last_rank = 0;  // the highest rank an edit gave
};

// dir80's own setting names.
namespace control_directive {
constexpr std::string_view ENTRY = "entry";
constexpr std::string_view INLINE = "inline";
constexpr std::string_view EXECUTION_MAP = "execution-map";
constexpr std::string_view EXECUTED = "executed";
constexpr std::string_view NO_GUESS = "no-guess";
constexpr std::string_view DATA_LABELS = "data-labels";
constexpr std::string_view DECLARED = "declared";
constexpr std::string_view JUMP_TABLE = "jump-table";
constexpr std::string_view DISPATCH = "dispatch";
constexpr std::string_view BANK_CALL = "bank-call";
// "@ ADDR rem=dir80 NAME": a setting as a remark.
constexpr std::string_view REMARK = "rem";
constexpr std::string_view REMARK_PREFIX = "dir80 ";
}  // namespace control_directive

// Reads text, the contents of file_name. An address may carry a bank, as
// "03:$8123" (one or two hexadecimal digits and a colon). A line that is
// no directive, or whose address, length or dir80 setting is malformed,
// throws input_error
// "FILE:LINE: what is wrong"; text that the message quotes has its control
// characters spelled out. A UTF-8 byte order mark is skipped.
control_file read_control_file(std::string_view text, const std::string& file_name);

// "FILE:LINE: " for messages about a line of the file.
std::string control_line_prefix(const control_file& file, size_t line);

// The text of a directive's comment with SkoolKit's rule for dots taken
// off: a comment of dots alone has one dot more than it means.
std::string comment_of_dots(std::string_view text);

}  // namespace dir80_host
