// SPDX-License-Identifier: MIT
#include "control/control_loops.h"

#include <algorithm>
#include <array>

#include "errors.h"
#include "image/numbers.h"

namespace dir80_host {

namespace {

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr uint32_t WORD_BITS = 64;
constexpr uint32_t WORDS = ADDRESS_SPACE / WORD_BITS;
constexpr int32_t NONE = -1;

// The items of one kind by address: a list per address in the order they
// came, and a two-level bitmap that finds the next address in use in a
// few word operations.
class address_index {
public:
    address_index() : head_(ADDRESS_SPACE, NONE), tail_(ADDRESS_SPACE, NONE) {}

    void add(uint16_t address, uint32_t item) {
        if (item >= next_.size()) next_.resize(item + 1, NONE);
        next_[item] = NONE;
        if (tail_[address] == NONE) {
            head_[address] = static_cast<int32_t>(item);
            words_[address / WORD_BITS] |= uint64_t{1} << (address % WORD_BITS);
            summary_[address / WORD_BITS / WORD_BITS] |= uint64_t{1} << (address / WORD_BITS % WORD_BITS);
        } else {
            next_[static_cast<size_t>(tail_[address])] = static_cast<int32_t>(item);
        }
        tail_[address] = static_cast<int32_t>(item);
    }

    bool used(uint32_t address) const { return head_[address] != NONE; }
    int32_t first(uint32_t address) const { return head_[address]; }
    int32_t after(uint32_t item) const { return next_[item]; }

    // The first address in use in [from, end), or end.
    uint32_t next_used(uint32_t from, uint32_t end, size_t& work) const {
        while (from < end) {
            ++work;
            const uint32_t word = from / WORD_BITS;
            const uint64_t bits = words_[word] >> (from % WORD_BITS);
            if (bits != 0) {
                const uint32_t found = from + static_cast<uint32_t>(__builtin_ctzll(bits));
                return found < end ? found : end;
            }
            // No more in this word: the summary finds the next word in use.
            uint32_t next_word = word + 1;
            while (next_word < WORDS) {
                const uint32_t group = next_word / WORD_BITS;
                const uint64_t used = summary_[group] >> (next_word % WORD_BITS);
                if (used != 0) {
                    next_word += static_cast<uint32_t>(__builtin_ctzll(used));
                    break;
                }
                next_word = (group + 1) * WORD_BITS;
                ++work;
            }
            from = next_word * WORD_BITS;
        }
        return end;
    }

private:
    std::vector<int32_t> head_;
    std::vector<int32_t> tail_;
    std::vector<int32_t> next_;
    std::array<uint64_t, WORDS> words_{};
    std::array<uint64_t, WORDS / WORD_BITS> summary_{};
};

class expander {
public:
    expander(const control_file& file, size_t limit, size_t text_limit)
        : file_(file), limit_(limit), text_limit_(text_limit) {}

    control_expansion expand() {
        for (uint32_t i = 0; i < file_.blocks.size(); ++i) add(out_.blocks, blocks_, {i, file_.blocks[i].address, 0});
        for (uint32_t i = 0; i < file_.sub_blocks.size(); ++i) {
            add(out_.sub_blocks, subs_, {i, file_.sub_blocks[i].address, 0});
        }
        for (uint32_t i = 0; i < file_.comments.size(); ++i) {
            add(out_.comments, comments_, {i, file_.comments[i].address, 0});
        }
        for (const control_loop& loop : file_.loops) run(loop);
        return std::move(out_);
    }

private:
    static void add(std::vector<expanded_item>& items, address_index& index, expanded_item item) {
        index.add(item.address, static_cast<uint32_t>(items.size()));
        items.push_back(item);
    }

    size_t total() const {
        return out_.blocks.size() + out_.sub_blocks.size() + out_.comments.size();
    }

    // The items of index in the loop's range, as they stood before it.
    std::vector<uint32_t> in_range(const address_index& index, const control_loop& loop) {
        std::vector<uint32_t> found;
        const uint32_t end = loop.start + loop.length;
        for (uint32_t at = index.next_used(loop.start, end, out_.work); at < end;
             at = index.next_used(at + 1, end, out_.work)) {
            for (int32_t item = index.first(at); item != NONE; item = index.after(static_cast<uint32_t>(item))) {
                ++out_.work;
                found.push_back(static_cast<uint32_t>(item));
            }
        }
        return found;
    }

    [[noreturn]] void too_long(size_t from_line, const control_loop& loop, const char* what,
                               uint32_t target) const {
        throw input_error(control_line_prefix(file_, from_line) + what + " copied to " + hex16(target) +
                          " by the loop on line " + std::to_string(loop.place.line) +
                          " runs past 0xffff");
    }

    void check_size(const control_loop& loop) const {
        if (std::max(total(), tried_) > limit_) {
            throw input_error(control_line_prefix(file_, loop.place.line) + "the loop makes more than " +
                              std::to_string(limit_) + " directives in all");
        }
        if (copied_text_ > text_limit_) {
            throw input_error(control_line_prefix(file_, loop.place.line) + "the loop copies more than " +
                              std::to_string(text_limit_ >> 20) + " MiB of comment text in all");
        }
    }

    static size_t size_of(const control_text& text) {
        size_t size = text.first.size();
        for (const continuation_line& line : text.more) size += line.text.size();
        return size;
    }

    void run(const control_loop& loop) {
        const std::vector<uint32_t> subs = in_range(subs_, loop);
        const std::vector<uint32_t> comments = in_range(comments_, loop);
        const std::vector<uint32_t> blocks =
            loop.flags == 1 ? in_range(blocks_, loop) : std::vector<uint32_t>{};
        for (uint32_t copy = 1; copy < loop.count; ++copy) {
            const uint32_t offset = copy * loop.length;
            for (const uint32_t item : subs) {
                const expanded_item& from = out_.sub_blocks[item];
                const uint32_t target = from.address + offset;
                const std::optional<uint32_t>& length = file_.sub_blocks[from.index].lengths.length;
                if (length && target + *length > ADDRESS_SPACE) {
                    too_long(file_.sub_blocks[from.index].place.line, loop, "the sub-block", target);
                }
                ++out_.work;
                ++tried_;
                if (subs_.used(target)) continue;
                const uint32_t index = from.index;  // add() may move from
                add(out_.sub_blocks, subs_, {index, static_cast<uint16_t>(target), loop.place.line});
                copied_text_ += size_of(file_.sub_blocks[index].comment);
                check_size(loop);
            }
            for (const uint32_t item : comments) copy_comment(loop, item, offset);
            for (const uint32_t item : blocks) {
                const expanded_item& from = out_.blocks[item];
                const uint32_t target = from.address + offset;
                ++out_.work;
                ++tried_;
                if (blocks_.used(target)) continue;
                add(out_.blocks, blocks_, {from.index, static_cast<uint16_t>(target), loop.place.line});
            }
            check_size(loop);
        }
    }

    // N and M comments are the loop's own; D, R and E go with blocks.
    void copy_comment(const control_loop& loop, uint32_t item, uint32_t offset) {
        const expanded_item& from = out_.comments[item];
        const control_comment& comment = file_.comments[from.index];
        const bool block_level = comment.letter == 'D' || comment.letter == 'R' || comment.letter == 'E';
        if (block_level && loop.flags != 1) return;
        if (comment.letter == 'N' && loop.flags == 2 && from.address == loop.start) return;
        const uint32_t target = from.address + offset;
        if (comment.length && target + *comment.length > ADDRESS_SPACE) {
            too_long(comment.place.line, loop, "the comment", target);
        }
        ++out_.work;
        ++tried_;
        if (comment.letter == 'M') {
            for (int32_t at = comments_.first(target); at != NONE; at = comments_.after(static_cast<uint32_t>(at))) {
                ++out_.work;
                if (file_.comments[out_.comments[static_cast<size_t>(at)].index].letter == 'M') return;
            }
        }
        add(out_.comments, comments_, {from.index, static_cast<uint16_t>(target), loop.place.line});
        copied_text_ += size_of(comment.text);
        check_size(loop);
    }

    const control_file& file_;
    const size_t limit_;
    const size_t text_limit_;
    size_t tried_ = 0;        // copies made or tried
    size_t copied_text_ = 0;  // bytes of comment text in the copies
    control_expansion out_;
    address_index blocks_;
    address_index subs_;
    address_index comments_;

};

}  // namespace

control_expansion expand_loops(const control_file& file, size_t limit, size_t text_limit) {
    return expander(file, limit, text_limit).expand();
}

}  // namespace dir80_host
