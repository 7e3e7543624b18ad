// SPDX-License-Identifier: MIT
// The conventions at the DLL's boundary: each entry point removes exactly
// its own arguments, measured from outside the compiler, and long runs of
// calls through the host's function types, with the callbacks called from
// inside the module, leave the host's stack and results intact.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/test_host.h"
#include "windows/dll_module.h"
#include "windows/stack_probe.h"

namespace {

using test_support::test_host;
using windows_host::EXPORT_NAMES;
using windows_host::suite_module;

uint32_t word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

template <typename F>
const void* code(F function) {
    return reinterpret_cast<const void*>(function);
}

int __cdecl sum_cdecl(int a, int b, int c) { return a + 2 * b + 3 * c; }
int __stdcall sum_stdcall(int a, int b, int c) { return a + 2 * b + 3 * c; }

// The probe itself must tell the two conventions apart, or the measurements
// below would prove nothing.
TEST(stack_probe, tells_a_caller_cleaned_call_from_a_callee_cleaned_one) {
    const uint32_t args[] = {1, 10, 100};
    uint32_t result = 0;
    EXPECT_EQ(stack_probe_call(code(&sum_cdecl), args, 3, &result), 0u);
    EXPECT_EQ(result, 321u);
    result = 0;
    EXPECT_EQ(stack_probe_call(code(&sum_stdcall), args, 3, &result), 12u);
    EXPECT_EQ(result, 321u);
}

class calling_convention : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_options();
        host.use();
        host.poke(0x4000, {0x21, 0x00, 0x80});
        host.poke(0x4010, {0xc3, 0x34, 0x12});
        host.name(0x8000, "buffer");
    }
    test_host host;
};

TEST_F(calling_convention, each_entry_point_removes_exactly_its_arguments) {
    const windows_host::entry_points& api = suite_module().api();
    int32_t reserved = 7;
    int32_t length = -1;
    int32_t target = -1;
    int32_t value = -1;
    char line[512] = "";
    const char* message = nullptr;
    struct probe_case {
        const void* fn;
        std::vector<uint32_t> args;
        uint32_t result;
        bool has_result;  // vodis_term returns nothing; eax is whatever it left
    };
    // In the order of EXPORT_NAMES, whose "@n" gives the bytes to remove.
    const probe_case cases[] = {
        {code(api.init),
         {word(code(&test_host::read_mem)), word(code(&test_host::get_symbol)), word(&reserved)},
         1,
         true},
        {code(api.disassemble), {0x4000, word(&length), word(line)}, 1, true},
        {code(api.ref_code), {0x4010, word(&target)}, 1, true},
        {code(api.ref_data), {0x4000, word(&value)}, 1, true},
        {code(api.options), {word("op"), word(&message)}, 1, true},
        {code(api.term), {}, 0, false},
    };
    for (size_t i = 0; i < 6; ++i) {
        const probe_case& c = cases[i];
        uint32_t result = 0xdeadbeef;
        const uint32_t removed =
            stack_probe_call(c.fn, c.args.data(), static_cast<uint32_t>(c.args.size()), &result);
        EXPECT_EQ(removed, EXPORT_NAMES[i].argument_bytes) << EXPORT_NAMES[i].name;
        EXPECT_EQ(removed, 4 * c.args.size()) << EXPORT_NAMES[i].name;
        if (c.has_result) {
            EXPECT_EQ(result, c.result) << EXPORT_NAMES[i].name;
        }
    }
    EXPECT_EQ(reserved, 7);
    EXPECT_STREQ(line, "@210080   ld      hl,0x8000{buffer}");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(target, 0x1234);
    EXPECT_EQ(value, 0x8000);
}

TEST_F(calling_convention, a_rendering_that_calls_back_many_times_keeps_the_stack) {
    // A long restart stream makes one call read dozens of bytes through the
    // cdecl callback; a module that popped or skipped its pops would leave
    // the probe's count off or crash.
    std::vector<uint8_t> stream{0xd7};
    for (int i = 0; i < 20; ++i) stream.push_back(0x21);  // write, more follows
    stream.push_back(0x01);
    host.poke(0x5000, stream);
    test_support::reset_options("mtx");
    host.clear_log();
    int32_t length = 0;
    char line[1024];
    const uint32_t args[] = {0x5000, word(&length), word(line)};
    uint32_t result = 0;
    EXPECT_EQ(stack_probe_call(code(suite_module().api().disassemble), args, 3, &result), 12u);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(length, static_cast<int32_t>(stream.size()));
    EXPECT_GE(host.reads().size(), stream.size());
    test_support::reset_options();
}

TEST_F(calling_convention, thousands_of_calls_through_the_host_types_stay_consistent) {
    const windows_host::entry_points& api = suite_module().api();
    const char* message = nullptr;
    // One round calls every entry point; odd rounds drop the byte column.
    auto round = [&](int i) {
        int failures = 0;
        int32_t reserved = i;
        int32_t length = 0;
        int32_t value = 0;
        char line[512];
        failures += api.init(&test_host::read_mem, &test_host::get_symbol, &reserved) != 1;
        failures += reserved != i;
        failures += api.options(i % 2 ? "noop" : "op", &message) != 1;
        const uint32_t high_bits = 0x10000u * static_cast<uint32_t>(i % 3);
        failures += api.disassemble(0x4000 + high_bits, &length, line) != 1;
        failures += length != 3;
        failures += std::strcmp(line, i % 2 ? "ld      hl,0x8000{buffer}"
                                            : "@210080   ld      hl,0x8000{buffer}") != 0;
        failures += api.ref_data(0x4000 + high_bits, &value) != 1 || value != 0x8000;
        failures += api.ref_code(0x4010 + high_bits, &value) != 1 || value != 0x1234;
        api.term();
        return failures;
    };
    host.clear_log();
    EXPECT_EQ(round(0) + round(1), 0);
    const size_t reads_per_pair = host.reads().size();
    const size_t queries_per_pair = host.symbol_queries().size();
    ASSERT_GT(reads_per_pair, 0u);
    ASSERT_GT(queries_per_pair, 0u);

    host.clear_log();
    const int pairs = 10000;
    int failures = 0;
    for (int i = 0; i < 2 * pairs; ++i) failures += round(i);
    EXPECT_EQ(failures, 0);
    // Every callback the module made came back to the same host, in the
    // same number each time.
    EXPECT_EQ(host.reads().size(), reads_per_pair * pairs);
    EXPECT_EQ(host.symbol_queries().size(), queries_per_pair * pairs);
    test_support::reset_options();
}

}  // namespace
