// SPDX-License-Identifier: MIT
// The reference queries beneath their entry points: the decoder's own result
// place, and the handler table and state that the queries must not use.
#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <iterator>
#include <vector>

#include "abi/session_decoder.h"
#include "engine/z80dis.h"
#include "references_fixture.h"
#include "support/test_host.h"

namespace {

using references_tests::answer;
using references_tests::code_ref;
using references_tests::data_ref;
using references_tests::NONE;
using references_tests::references;
using test_support::test_host;

// Each case refuses one byte that the query needs: it fails, and neither the
// host's integer nor the decoder's own result place is written.
TEST_F(references, every_refused_read_gives_no_reference_and_leaves_the_result) {
    struct refusal_case {
        std::vector<uint8_t> bytes;
        uint16_t refused;
        bool code;
    };
    host.poke(0x5000, {0x34, 0x12});
    const refusal_case cases[] = {
        {{0xc3, 0x34, 0x12}, 0x4000, true},
        {{0xc3, 0x34, 0x12}, 0x4001, true},
        {{0xc3, 0x34, 0x12}, 0x4002, true},
        {{0xcc, 0x34, 0x12}, 0x4002, true},
        {{0x18, 0x05}, 0x4001, true},
        {{0x10, 0x05}, 0x4001, true},
        {{0xc7}, 0x4000, true},
        {{0x11, 0x00, 0x50}, 0x4000, false},
        {{0x11, 0x00, 0x50}, 0x4001, false},
        {{0x11, 0x00, 0x50}, 0x4002, false},
        {{0xdd, 0x21, 0x00, 0x50}, 0x4001, false},
        {{0xfd, 0x21, 0x00, 0x50}, 0x4003, false},
        {{0x2a, 0x00, 0x50}, 0x4002, false},
        {{0x2a, 0x00, 0x50}, 0x5000, false},
        {{0x2a, 0x00, 0x50}, 0x5001, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x4001, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x4003, false},
        {{0xed, 0x5b, 0x00, 0x50}, 0x5001, false},
        {{0xdd, 0xed, 0x7b, 0x00, 0x50}, 0x4002, false},
        {{0xdd, 0xed, 0x7b, 0x00, 0x50}, 0x5000, false},
    };
    for (const refusal_case& c : cases) {
        test_host fresh;
        fresh.use();
        fresh.memory = host.memory;
        fresh.poke(0x4000, c.bytes);
        fresh.refuse(c.refused);
        EXPECT_EQ(c.code ? code_ref(0x4000) : data_ref(0x4000), NONE)
            << "refused 0x" << std::hex << c.refused << " opcode 0x" << int{c.bytes[0]};

        dir80::z80dis* decoder = dir80::session_decoder();
        uint16_t out = 0xbeef;
        const int result =
            c.code ? decoder->ref_code(0x4000, &out) : decoder->ref_data(0x4000, &out);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, 0xbeef) << "refused 0x" << std::hex << c.refused;
    }
}

// The queries decode by themselves: they answer with the handler table
// emptied and leave the per-instruction state as they found it.
TEST_F(references, the_queries_use_neither_the_handler_table_nor_the_state) {
    dir80::z80dis* decoder = dir80::session_decoder();
    std::fill(std::begin(decoder->handlers), std::end(decoder->handlers),
              &dir80::z80dis::handle_data_byte);
    decoder->state = dir80::ST_IY | dir80::ST_LONG_FORM;
    decoder->disp = -3;
    host.poke(0x5000, {0x34, 0x12});
    host.poke(0x4000, {0xed, 0x4b, 0x00, 0x50});
    host.poke(0x4010, {0xc3, 0x00, 0x60});
    host.poke(0x4020, {0x21, 0x00, 0x70});
    EXPECT_EQ(data_ref(0x4000), (answer{1, 0x1234}));
    EXPECT_EQ(code_ref(0x4010), (answer{1, 0x6000}));
    EXPECT_EQ(data_ref(0x4020), (answer{1, 0x7000}));
    EXPECT_EQ(decoder->state, dir80::ST_IY | dir80::ST_LONG_FORM);
    EXPECT_EQ(decoder->disp, -3);
}

}  // namespace
