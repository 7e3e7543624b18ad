// SPDX-License-Identifier: MIT
// A host that stays inside the callback contract but uses all the room it
// leaves: it refuses reads (always, by address or at random), answers a
// second read of an address differently, and writes names up to the limit
// at every address. It logs every callback so that a call can be checked
// afterwards. Shared by the hostile-host tests and the fuzz target, so it
// uses no test framework.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "dir80.h"

namespace test_support {

// The name buffer the contract promises the host, with its NUL.
constexpr size_t CONTRACT_NAME_BUFFER = 212;
constexpr size_t CONTRACT_NAME_LIMIT = 198;

enum class read_mode {
    faithful,          // answers every read that is not refused by address
    refuse_all,        // refuses every read
    refuse_at_random,  // also refuses a read now and then
    volatile_rereads,  // a repeated read of an address in one call differs
};

struct symbol_entry {
    uint16_t address;
    std::string name;
    int32_t offset;
};

class hostile_host {
public:
    struct read_record {
        uint32_t address;
        bool granted;
    };

    hostile_host();

    // Starts a session with this host's callbacks and makes it the one that
    // answers them.
    void use();
    // Only makes this host the one that answers, for a session that another
    // hostile_host started (the callbacks are the same).
    void install();
    // Clears the per-call logs and counters. Refusals at random and changed
    // re-reads depend only on what happened since, so the same call made
    // again gets the same answers.
    void begin_call();

    void poke(uint16_t address, const std::vector<uint8_t>& bytes);
    void name(uint16_t address, std::string name, int32_t offset = 0);

    std::array<uint8_t, 65536> memory{};
    std::bitset<65536> refused;
    read_mode mode = read_mode::faithful;
    uint32_t refusal_rate = 64;  // of 256, for refuse_at_random
    uint32_t seed = 1;

    // Answers for every address without an entry of its own: a name of
    // exactly this length, derived from the address, at this offset.
    bool name_every_address = false;
    size_t generated_name_length = CONTRACT_NAME_LIMIT;
    int32_t generated_offset = 0;
    bool generated_dollar = false;  // generated names start with "$"
    // Fills the rest of the contract's name buffer after the NUL with junk,
    // which a host may do.
    bool scribble_after_name = false;

    // Since begin_call: every read with its answer, every symbol lookup, and
    // the name of each lookup that was answered.
    std::vector<read_record> reads;
    std::vector<uint32_t> symbol_lookups;
    std::vector<std::string> names_given;
    // A callback's address argument at or above 65536, which the contract
    // rules out.
    bool bad_address_seen = false;

    // The name generated for address: letters counting up from one that
    // the address picks, so that neighbouring addresses differ.
    std::string generated_name(uint16_t address) const;

    static int DIR80_CALLBACK read_mem(uint32_t address, uint8_t* value);
    static int DIR80_CALLBACK get_symbol(uint32_t address, char* name, int32_t* offset);

private:
    bool refuses_at_random(uint32_t address) const;

    std::vector<symbol_entry> symbols_;
    std::array<uint8_t, 65536> reads_of_{};  // reads of each address this call
};

}  // namespace test_support
