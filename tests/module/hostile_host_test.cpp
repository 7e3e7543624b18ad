// SPDX-License-Identifier: MIT
// Hosts that keep the callback contract but use all the room it leaves:
// refusing every read or reads at random, answering a second read of an
// address differently, and naming every address with names at the limit.
// Each sweep renders every kind of instruction and checks every call
// against the module's promises (support/contract_checks.h).
#include "support/hostile_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/contract_checks.h"
#include "support/test_host.h"

namespace {

using test_support::check_disassembly;
using test_support::check_reference;
using test_support::check_same_answer;
using test_support::comment_addresses;
using test_support::CONTRACT_NAME_BUFFER;
using test_support::CONTRACT_NAME_LIMIT;
using test_support::disassemble_logged;
using test_support::disassembly;
using test_support::hostile_host;
using test_support::query_logged;
using test_support::read_mode;
using test_support::reference;
using test_support::reset_options;

struct option_set {
    const char* text;
    bool byte_column;
};

// The defaults; the restart parameters; everything off.
const option_set OPTION_SETS[] = {
    {"", true},
    {"mtx", true},
    {"noop,noill,nosym", false},
};

std::string where(uint32_t address, const option_set& options) {
    char text[64];
    std::snprintf(text, sizeof text, "at 0x%04x with \"%s\"", address, options.text);
    return text;
}

// Random bytes everywhere (fixed seed): random code from 0x0000, and from
// 0x2000 one instruction head per eight bytes for every opcode, alone and
// after DD and FD, every second byte after ED and CB with and without a
// prefix, and every final byte of DD CB d and FD CB d. The bytes after each
// head stay random. Returns the addresses to render.
std::vector<uint16_t> fill_with_every_kind_of_instruction(hostile_host& host) {
    std::mt19937 random(80);
    for (uint8_t& byte : host.memory) byte = static_cast<uint8_t>(random());
    std::vector<uint16_t> starts;
    for (uint32_t address = 0x0000; address < 0x1000; ++address)
        starts.push_back(static_cast<uint16_t>(address));
    uint16_t at = 0x2000;
    auto place = [&](std::vector<uint8_t> head) {
        host.poke(at, head);
        starts.push_back(at);
        at = static_cast<uint16_t>(at + 8);
    };
    for (uint32_t value = 0; value < 256; ++value) {
        const auto op = static_cast<uint8_t>(value);
        for (uint8_t prefix : {uint8_t{0x00}, uint8_t{0xdd}, uint8_t{0xfd}}) {
            const std::vector<uint8_t> lead =
                prefix ? std::vector<uint8_t>{prefix} : std::vector<uint8_t>{};
            for (std::vector<uint8_t> head :
                 {std::vector<uint8_t>{op}, std::vector<uint8_t>{0xed, op},
                  std::vector<uint8_t>{0xcb, op}}) {
                head.insert(head.begin(), lead.begin(), lead.end());
                place(head);
            }
        }
        for (uint8_t prefix : {uint8_t{0xdd}, uint8_t{0xfd}}) {
            const auto displacement = static_cast<uint8_t>(random());
            place({prefix, 0xcb, displacement, op});
        }
    }
    // Instructions that run across 0xffff into 0x0000.
    for (uint32_t address = 0xfff0; address <= 0xffff; ++address)
        starts.push_back(static_cast<uint16_t>(address));
    return starts;
}

class hostile_hosts : public ::testing::Test {
protected:
    void SetUp() override {
        reset_options();
        starts = fill_with_every_kind_of_instruction(host);
        host.use();
    }
    void TearDown() override { reset_options(); }

    // Renders twice and checks both calls; the first is kept in out.
    std::string render_checked(uint32_t address, const option_set& options, disassembly& out) {
        out = disassemble_logged(host, address, '\x5a');
        std::string why = check_disassembly(host, out, options.byte_column);
        if (why.empty()) {
            const disassembly again = disassemble_logged(host, address, '\xa5');
            why = check_disassembly(host, again, options.byte_column);
            if (why.empty()) why = check_same_answer(out, again);
        }
        return why.empty() ? why : why + " " + where(address, options) + ": \"" + out.line() + "\"";
    }

    // The same with the host answering every read.
    disassembly render_faithfully(uint32_t address) {
        const read_mode mode = host.mode;
        host.mode = read_mode::faithful;
        disassembly d = disassemble_logged(host, address, '\x5a');
        host.mode = mode;
        return d;
    }

    hostile_host host;
    std::vector<uint16_t> starts;
};

TEST_F(hostile_hosts, a_host_that_refuses_every_read_gets_failures_after_one_read) {
    host.mode = read_mode::refuse_all;
    for (const option_set& options : OPTION_SETS) {
        reset_options(options.text);
        for (uint32_t address : {0x0000u, 0x4000u, 0xffffu, 0x12345u, 0xffffffffu}) {
            disassembly d;
            ASSERT_EQ(render_checked(address, options, d), "");
            EXPECT_EQ(d.result, 0) << where(address, options);
            ASSERT_EQ(d.reads.size(), 1u) << where(address, options);
            EXPECT_EQ(d.reads[0].address, address & 0xffff);
            for (auto entry : {&vodis_ref_code, &vodis_ref_data}) {
                const reference r = query_logged(host, entry, address);
                EXPECT_EQ(check_reference(r), "");
                EXPECT_EQ(r.result, 0);
                EXPECT_EQ(r.reads.size(), 1u);
            }
        }
        for (uint16_t address : starts) {
            disassembly d;
            ASSERT_EQ(render_checked(address, options, d), "");
            ASSERT_EQ(d.result, 0) << where(address, options);
        }
    }
}

// A refusal fails the call only when it hits one of the instruction's own
// bytes; any other refusal drops a comment or ends a restart's parameters,
// and a call without refusals gives the line a faithful host gets.
TEST_F(hostile_hosts, reads_refused_at_random_give_consistent_answers) {
    host.mode = read_mode::refuse_at_random;
    for (const option_set& options : OPTION_SETS) {
        reset_options(options.text);
        for (uint32_t seed : {1u, 2u, 3u}) {
            host.seed = seed;
            for (uint16_t address : starts) {
                const disassembly faithful = render_faithfully(address);
                ASSERT_EQ(faithful.result, 1) << where(address, options);
                disassembly d;
                ASSERT_EQ(render_checked(address, options, d), "");
                const std::string context = where(address, options) + ": \"" + d.line() + "\"";
                bool refused = false;
                bool own_byte_refused = false;
                for (const hostile_host::read_record& r : d.reads) {
                    if (r.granted) continue;
                    refused = true;
                    const uint32_t at = (r.address - address) & 0xffff;
                    own_byte_refused |= at < static_cast<uint32_t>(faithful.length);
                }
                if (!refused) {
                    ASSERT_EQ(d.line(), faithful.line()) << context;
                    ASSERT_EQ(d.length, faithful.length) << context;
                }
                if (d.result == 0) {
                    ASSERT_TRUE(own_byte_refused) << context;
                } else if (d.line().find(" ... can't read") == std::string::npos) {
                    ASSERT_EQ(d.length, faithful.length) << context;
                } else {
                    ASSERT_LT(d.length, faithful.length) << context;
                }

                for (auto entry : {&vodis_ref_code, &vodis_ref_data}) {
                    const reference r = query_logged(host, entry, address);
                    ASSERT_EQ(check_reference(r), "") << context;
                    ASSERT_EQ(check_same_answer(r, query_logged(host, entry, address)), "")
                        << context;
                }
            }
        }
    }
}

// A host whose second answer differs changes nothing: the byte column shows
// the bytes as the instruction was read, so the whole line, its length and
// its column are those of the first reading.
TEST_F(hostile_hosts, a_second_read_that_differs_changes_nothing) {
    host.mode = read_mode::volatile_rereads;
    for (const option_set& options : OPTION_SETS) {
        reset_options(options.text);
        for (uint16_t address : starts) {
            const disassembly faithful = render_faithfully(address);
            disassembly d;
            ASSERT_EQ(render_checked(address, options, d), "");
            const std::string context = where(address, options);
            ASSERT_EQ(d.result, 1) << context;
            ASSERT_EQ(d.length, faithful.length) << context;
            // A comment read of one of the instruction's own bytes is a
            // second read too, and shows the changed byte.
            bool comment_rereads_own_byte = false;
            for (uint16_t comment : comment_addresses(host.memory, address))
                comment_rereads_own_byte |= ((comment - address) & 0xffff) < faithful.length;
            if (comment_rereads_own_byte) continue;
            ASSERT_EQ(d.line(), faithful.line()) << context;
        }
    }
}

TEST_F(hostile_hosts, names_at_the_limit_at_every_address_keep_lines_in_bounds) {
    host.name_every_address = true;
    host.generated_name_length = CONTRACT_NAME_LIMIT;
    host.scribble_after_name = true;
    const int32_t offsets[] = {0, 1, -1, std::numeric_limits<int32_t>::max(),
                               std::numeric_limits<int32_t>::min()};
    for (const option_set& options : OPTION_SETS) {
        reset_options(options.text);
        for (int32_t offset : offsets) {
            host.generated_offset = offset;
            for (uint16_t address : starts) {
                disassembly d;
                ASSERT_EQ(render_checked(address, options, d), "") << "offset " << offset;
            }
        }
    }
}

// Two names at the limit with eight-digit offsets and an annotation: the
// longest line a symbol can give.
TEST_F(hostile_hosts, the_longest_line_with_names_is_rendered_whole) {
    host.name_every_address = true;
    host.generated_name_length = CONTRACT_NAME_LIMIT;
    host.generated_offset = -1;
    host.scribble_after_name = true;
    host.poke(0x4000, {0xfd, 0xed, 0x6b, 0x00, 0x80});
    host.poke(0x8000, {0x34, 0x12});
    const std::string expected = "@fded6b00 ld      iy,(" + host.generated_name(0x8000) +
                                 "+0xffffffff) ; =0x1234{" + host.generated_name(0x1234) +
                                 "+0xffffffff} long-form";
    disassembly d;
    ASSERT_EQ(render_checked(0x4000, OPTION_SETS[0], d), "");
    EXPECT_EQ(d.line(), expected);
    EXPECT_EQ(d.length, 5);
    EXPECT_LT(expected.size(), test_support::LINE_LIMIT);
}

TEST_F(hostile_hosts, names_starting_with_dollar_at_every_address_read_as_no_symbols) {
    host.name_every_address = true;
    host.generated_dollar = true;
    for (size_t length : {size_t{1}, CONTRACT_NAME_LIMIT}) {
        host.generated_name_length = length;
        for (uint16_t address : starts) {
            host.name_every_address = false;
            const disassembly plain = disassemble_logged(host, address, '\x5a');
            host.name_every_address = true;
            disassembly d;
            ASSERT_EQ(render_checked(address, OPTION_SETS[0], d), "");
            ASSERT_EQ(d.line(), plain.line()) << where(address, OPTION_SETS[0]);
        }
    }
}

// Beyond the name limit, but inside the buffer the contract names: the
// module prints the first 198 characters.
TEST_F(hostile_hosts, names_longer_than_the_limit_are_cut) {
    host.poke(0x4000, {0xc3, 0x00, 0x80});
    for (size_t length : {CONTRACT_NAME_LIMIT + 1, CONTRACT_NAME_BUFFER - 1}) {
        const std::string name(length, 'n');
        host.name(0x8000, name, 5);
        disassembly d;
        ASSERT_EQ(render_checked(0x4000, OPTION_SETS[0], d), "");
        EXPECT_EQ(d.line(), "@c30080   jp      " + name.substr(0, CONTRACT_NAME_LIMIT) + "+0x0005");
    }
}

}  // namespace
