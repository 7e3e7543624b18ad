// SPDX-License-Identifier: MIT
#include "support/hostile_host.h"

#include <cstring>

namespace test_support {

namespace {

hostile_host* current = nullptr;

// A small integer hash (the finaliser of MurmurHash3), so that the
// refusals at random follow from the seed and the call's history alone.
uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

hostile_host::hostile_host() = default;

void hostile_host::use() {
    install();
    int32_t reserved = 0;
    vodis_init(&hostile_host::read_mem, &hostile_host::get_symbol, &reserved);
}

void hostile_host::install() {
    current = this;
    begin_call();
}

void hostile_host::begin_call() {
    for (const read_record& r : reads) reads_of_[r.address & 0xffff] = 0;
    reads.clear();
    symbol_lookups.clear();
    names_given.clear();
}

void hostile_host::poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
}

void hostile_host::name(uint16_t address, std::string text, int32_t offset) {
    for (symbol_entry& entry : symbols_) {
        if (entry.address == address) {
            entry.name = std::move(text);
            entry.offset = offset;
            return;
        }
    }
    symbols_.push_back({address, std::move(text), offset});
}

bool hostile_host::refuses_at_random(uint32_t address) const {
    const uint32_t h =
        mix(seed * 0x9e3779b9u ^ address ^ static_cast<uint32_t>(reads.size()) << 16);
    return (h & 0xff) < refusal_rate;
}

std::string hostile_host::generated_name(uint16_t address) const {
    std::string text(generated_name_length, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (address + i) % 26);
    if (!text.empty() && generated_dollar) text[0] = '$';
    return text;
}

int hostile_host::read_mem(uint32_t address, uint8_t* value) {
    hostile_host* host = current;
    if (!host) return 0;
    if (address > 0xffff) {
        host->bad_address_seen = true;
        return 0;
    }
    bool granted = !host->refused.test(address);
    if (host->mode == read_mode::refuse_all) granted = false;
    if (host->mode == read_mode::refuse_at_random && host->refuses_at_random(address))
        granted = false;
    host->reads.push_back({address, granted});
    if (!granted) return 0;
    uint8_t byte = host->memory[address];
    const uint8_t earlier = host->reads_of_[address];
    if (host->mode == read_mode::volatile_rereads && earlier > 0)
        byte = static_cast<uint8_t>(byte ^ ((earlier * 0x3b) | 1));
    if (earlier < 255) host->reads_of_[address] = static_cast<uint8_t>(earlier + 1);
    *value = byte;
    return 1;
}

int hostile_host::get_symbol(uint32_t address, char* name, int32_t* offset) {
    hostile_host* host = current;
    if (!host) return 0;
    if (address > 0xffff) {
        host->bad_address_seen = true;
        return 0;
    }
    host->symbol_lookups.push_back(address);
    std::string answer;
    int32_t distance = 0;
    bool found = false;
    for (const symbol_entry& entry : host->symbols_) {
        if (entry.address == address) {
            answer = entry.name;
            distance = entry.offset;
            found = true;
            break;
        }
    }
    if (!found && host->name_every_address) {
        answer = host->generated_name(static_cast<uint16_t>(address));
        distance = host->generated_offset;
        found = true;
    }
    if (!found) return 0;
    std::memcpy(name, answer.c_str(), answer.size() + 1);
    if (host->scribble_after_name && answer.size() + 1 < CONTRACT_NAME_BUFFER)
        std::memset(name + answer.size() + 1, '#', CONTRACT_NAME_BUFFER - answer.size() - 1);
    *offset = distance;
    host->names_given.push_back(answer.c_str());
    return 1;
}

}  // namespace test_support
