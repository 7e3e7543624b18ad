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
};

// Part of a block, of the type given or of its block's (a blank directive).
// Without a length it runs up to the next sub-block or the block's end.
struct control_sub_block {
    uint16_t address = 0;
    std::optional<uint32_t> length;
    std::optional<block_kind> kind;
    std::string comment;  // for the instructions or statements it covers
    size_t line = 0;
};

// A comment that stands above the line at address (N), or one for the
// instructions of length bytes from address (M; no length: to the block's
// end or the next N comment).
struct control_comment {
    uint16_t address = 0;
    std::optional<uint32_t> length;
    std::string text;
    size_t line = 0;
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
// file's order) but the settings, which keep the file's order. Lines that
// dir80 accepts but has no use for are counted.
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

// dir80's own @ directive names.
namespace control_directive {
constexpr std::string_view ENTRY = "entry";
constexpr std::string_view INLINE = "inline";
constexpr std::string_view EXECUTION_MAP = "execution-map";
constexpr std::string_view EXECUTED = "executed";
constexpr std::string_view NO_GUESS = "no-guess";
constexpr std::string_view DATA_LABELS = "data-labels";
constexpr std::string_view DECLARED = "declared";
constexpr std::string_view DISPATCH = "dispatch";
}  // namespace control_directive

// Reads text, the contents of file_name. A bad line throws input_error
// "FILE:LINE: what is wrong": an unknown directive, a bad address or length,
// two blocks at one address, overlapping sub-blocks, a comment for a block
// that is not declared, a bad label or dir80 directive.
control_file read_control_file(std::string_view text, const std::string& file_name);

// "FILE: ignored ..." naming how many lines of each kind were accepted
// without use, or empty when none were.
std::string ignored_lines_note(const control_file& file);

// "FILE:LINE: " for messages about a line of the file.
std::string control_line_prefix(const control_file& file, size_t line);

}  // namespace dir80_host
