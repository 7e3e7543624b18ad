// SPDX-License-Identifier: MIT
// Control files in SkoolKit's format: one directive a line, which declares
// what the bytes from an address on are (code, bytes, text, words, ...),
// comments to show with them and names for addresses. dir80's own settings
// travel as @ directives, which SkoolKit passes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_request.h"

namespace dir80_host {

// The letter of each block type: b c g i s t u w (sub-blocks in upper case).
std::optional<block_kind> block_kind_of(char letter);
char block_letter(block_kind kind);

// A block runs from its address up to the next block, or to the end of the
// address space.
struct control_block {
    uint16_t address = 0;
    block_kind kind = block_kind::bytes;
    std::string title;
    std::vector<std::string> description;   // D paragraphs
    std::vector<std::string> registers;     // R lines, "HL the address"
    std::vector<std::string> end_comments;  // E paragraphs
    size_t line = 0;
    size_t copied_by = 0;  // the L directive's line, for a copy that a loop made
};

// Part of a block, of the type given or of its block's (a blank directive).
// Without a length it runs up to the next sub-block or the block's end.
struct control_sub_block {
    uint16_t address = 0;
    std::optional<uint32_t> length;
    std::optional<block_kind> kind;
    std::string comment;  // for the instructions or statements it covers
    size_t line = 0;
    size_t copied_by = 0;
};

// A comment that stands above the line at address (N), or one for the
// instructions of length bytes from address (M; no length: to the block's
// end or the next N comment).
struct control_comment {
    uint16_t address = 0;
    std::optional<uint32_t> length;
    std::string text;
    size_t line = 0;
    size_t copied_by = 0;
};

struct control_label {
    uint16_t address = 0;
    std::string name;
    size_t line = 0;
};

// One of dir80's own @ directives: "@ ADDR name" or "@ ADDR name=value".
struct control_setting {
    uint16_t address = 0;
    std::string name;
    std::string value;
    size_t line = 0;
};

// What the file holds, each kind ordered by address (one address keeps the
// file's order, then the loops' copies in the order the loops made them)
// but the settings, which keep the file's order. Lines that dir80 accepts
// but has no use for are counted. Titles and comments come with their
// control characters spelled out (quoted_text.h), as every output shows
// them; a label with a control character is refused.
struct control_file {
    std::string file_name;
    std::vector<control_block> blocks;
    std::vector<control_sub_block> sub_blocks;
    std::vector<control_comment> mid_block_comments;   // N
    std::vector<control_comment> multi_line_comments;  // M
    std::vector<control_label> labels;
    std::vector<control_setting> settings;
    size_t ignored_non_entry_lines = 0;    // ">" lines
    size_t ignored_directives = 0;         // @ directives dir80 does not use
    size_t ignored_statement_lengths = 0;  // length lists and number bases
};

// How far loops may expand a file: this many directives (blocks,
// sub-blocks and comments, the file's own with the copies), and this much
// comment text in the copies. The L line that would pass either is refused.
constexpr size_t MAX_EXPANDED_DIRECTIVES = 1'000'000;
constexpr size_t MAX_COPIED_TEXT = size_t{16} << 20;

// dir80's own @ directive names.
namespace control_directive {
constexpr std::string_view ENTRY = "entry";
constexpr std::string_view INLINE = "inline";
constexpr std::string_view EXECUTION_MAP = "execution-map";
constexpr std::string_view EXECUTED = "executed";
constexpr std::string_view NO_GUESS = "no-guess";
constexpr std::string_view DATA_LABELS = "data-labels";
constexpr std::string_view DECLARED = "declared";
}  // namespace control_directive

// Reads text, the contents of file_name. A bad line throws input_error
// "FILE:LINE: what is wrong": an unknown directive, a bad address or length,
// two blocks at one address, overlapping sub-blocks, a comment for a block
// that is not declared, a bad label or dir80 directive, a loop that expands
// the file too far. L directives copy what lies in their range, copies of
// earlier loops included, in the file's order; the time taken is linear in
// the text and what the loops make.
control_file read_control_file(std::string_view text, const std::string& file_name);

// The same, counting in work the steps the reading took, however it ends,
// so that a test can bound them: at most a small multiple of the text's
// length, the directives and the comment text that the loops made, plus a
// constant.
control_file read_control_file(std::string_view text, const std::string& file_name, size_t& work);

// "FILE: ignored ..." naming how many lines of each kind were accepted
// without use, or empty when none were.
std::string ignored_lines_note(const control_file& file);

// "FILE:LINE: " for messages about a line of the file.
std::string control_line_prefix(const control_file& file, size_t line);

// Where a directive comes from, for messages: "line 5", or for a copy that
// a loop made, "line 5 copied by the L on line 9".
std::string directive_origin(size_t line, size_t copied_by);

// The line a message about a directive names: its own, or for a copy the
// line of the L directive that made it.
size_t directive_line(size_t line, size_t copied_by);

// "FILE:LINE: what" about a directive; for a copy LINE is the L
// directive's, and the message ends "; copied from line 5 by the L on
// line 9".
std::string directive_message(const control_file& file, size_t line, size_t copied_by,
                              const std::string& what);

}  // namespace dir80_host
