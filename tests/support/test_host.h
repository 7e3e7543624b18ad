// SPDX-License-Identifier: MIT
// The test host: a 64 KiB memory image, a set of refused addresses and a
// symbol table, answering the module's two callbacks the way a real host
// does. Tests install one with use() and describe the target through it.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "dir80.h"

namespace test_support {

struct symbol_answer {
    std::string name;
    int32_t offset = 0;
};

class test_host {
public:
    test_host();

    // Starts a session with vodis_init whose callbacks this host answers.
    void use();
    // Makes this host answer the callbacks without starting a session: for
    // tests that call vodis_init themselves with other callbacks that forward
    // to test_host::read_mem and get_symbol.
    void install();

    void poke(uint16_t address, std::initializer_list<uint8_t> bytes);
    void poke(uint16_t address, const std::vector<uint8_t>& bytes);
    void refuse(uint16_t address) { refused_.set(address); }
    void refuse_from(uint32_t address);  // every address from here to 0xffff
    void allow(uint16_t address) { refused_.reset(address); }
    void name(uint16_t address, std::string name, int32_t offset = 0) {
        symbols_[address] = {std::move(name), offset};
    }

    // Every address the module read, in order, since the last clear.
    const std::vector<uint16_t>& reads() const { return reads_; }
    // Every address the module asked a symbol for.
    const std::vector<uint16_t>& symbol_queries() const { return symbol_queries_; }
    void clear_log() {
        reads_.clear();
        symbol_queries_.clear();
    }

    static int DIR80_CALLBACK read_mem(uint32_t address, uint8_t* value);
    static int DIR80_CALLBACK get_symbol(uint32_t address, char* name, int32_t* offset);

    std::vector<uint8_t> memory;

private:
    std::bitset<65536> refused_;
    std::map<uint16_t, symbol_answer> symbols_;
    std::vector<uint16_t> reads_;
    std::vector<uint16_t> symbol_queries_;
};

// The result of one vodis_disassemble call.
struct rendered {
    int result = 0;
    std::string text;
    int32_t length = -1;
};

// Renders the instruction at address through the entry point.
rendered disassemble(uint32_t address);

// Sets the option flags to their load values (sym, op, ill, nomtx), or to
// those values changed by extra (an option text).
void reset_options(const char* extra = "");

// Renders bytes at address on a fresh host that refuses the address refused:
// the call must fail, leave the host's length alone and read nothing after
// the refused byte. what names the case in failure messages.
void expect_refused_read_fails(const std::vector<uint8_t>& bytes, uint16_t address,
                               uint16_t refused, const std::string& what);

// Puts bytes at address, renders them, and returns the line.
rendered render_bytes(test_host& host, uint16_t address, std::initializer_list<uint8_t> bytes);

}  // namespace test_support
