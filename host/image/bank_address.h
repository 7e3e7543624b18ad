// SPDX-License-Identifier: MIT
// Addresses with their bank, as every output writes them: the bank in two
// hexadecimal digits and a colon before an address of a switched slot
// ("03:8123"), nothing before an address of the fixed part. One place
// writes and reads the prefix, so that listings, source, control files,
// symbol files and the page agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/banked_image.h"

namespace dir80_host {

// A bank's number as addresses carry it: two hexadecimal digits.
std::string bank_number_text(bank_id bank);

// "03:" for a bank, "" for NO_BANK.
std::string bank_prefix(bank_id bank);
void append_bank_prefix(std::string& out, bank_id bank);

// An address in messages and notes: "0x8123", or "03:8123" in a bank.
std::string bank_address_text(bank_id bank, uint32_t address);

// The listing's address column: "8123", or "03:8123" in a bank.
void append_listing_address(std::string& out, bank_id bank, uint32_t address);

// A bank prefix split off text: "03:0x8123" gives bank 3 and "0x8123".
// The bank is one or two hexadecimal digits before a colon; text without
// one gives NO_BANK and text as it is.
struct bank_split {
    bank_id bank = NO_BANK;
    std::string_view rest;
};
// Nothing when text has a colon but what stands before it is no bank.
std::optional<bank_split> split_bank_prefix(std::string_view text);

}  // namespace dir80_host
