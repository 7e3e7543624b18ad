// SPDX-License-Identifier: MIT
#include "support/test_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {
test_host* current = nullptr;
}

test_host::test_host() : memory(65536, 0) {}

void test_host::install() { current = this; }

void test_host::use() {
    install();
    int32_t reserved = 0;
    vodis_init(&test_host::read_mem, &test_host::get_symbol, &reserved);
}

void test_host::poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    poke(address, std::vector<uint8_t>(bytes));
}

void test_host::poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
}

void test_host::refuse_from(uint32_t address) {
    for (; address < 65536; ++address) refused_.set(address);
}

int test_host::read_mem(uint32_t address, uint8_t* value) {
    // Reported rather than thrown: an exception must not unwind through the
    // module.
    if (!current || address > 0xffff) {
        ADD_FAILURE() << "read_mem: no host installed or address " << address << " above 0xffff";
        return 0;
    }
    current->reads_.push_back(static_cast<uint16_t>(address));
    if (current->refused_.test(address)) return 0;
    *value = current->memory[address];
    return 1;
}

int test_host::get_symbol(uint32_t address, char* name, int32_t* offset) {
    if (!current || address > 0xffff) {
        ADD_FAILURE() << "get_symbol: no host installed or address " << address << " above 0xffff";
        return 0;
    }
    current->symbol_queries_.push_back(static_cast<uint16_t>(address));
    auto it = current->symbols_.find(static_cast<uint16_t>(address));
    if (it == current->symbols_.end()) return 0;
    std::memcpy(name, it->second.name.c_str(), it->second.name.size() + 1);
    *offset = it->second.offset;
    return 1;
}

rendered disassemble(uint32_t address) {
    rendered out;
    char line[1024];
    std::memset(line, 0x55, sizeof line);
    out.result = vodis_disassemble(address, &out.length, line);
    if (out.result) out.text = line;
    return out;
}

void reset_options(const char* extra) {
    const char* message = nullptr;
    if (!vodis_options("sym,op,ill,nomtx", &message) || !vodis_options(extra, &message))
        throw std::logic_error(std::string("bad test options: ") + extra);
}

void expect_refused_read_fails(const std::vector<uint8_t>& bytes, uint16_t address,
                               uint16_t refused, const std::string& what) {
    test_host fresh;
    fresh.use();
    fresh.poke(address, bytes);
    fresh.refuse(refused);
    char line[512];
    int32_t length = 77;
    EXPECT_EQ(vodis_disassemble(address, &length, line), 0) << what;
    EXPECT_EQ(length, 77) << what;
    // The handler gives up at once: the refused byte is the last one read.
    ASSERT_FALSE(fresh.reads().empty()) << what;
    EXPECT_EQ(fresh.reads().back(), refused) << what;
}

rendered render_bytes(test_host& host, uint16_t address, std::initializer_list<uint8_t> bytes) {
    host.poke(address, bytes);
    return disassemble(address);
}

}  // namespace test_support
