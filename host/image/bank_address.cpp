// SPDX-License-Identifier: MIT
#include "image/bank_address.h"

#include "image/numbers.h"

namespace dir80_host {

void append_bank_prefix(std::string& out, bank_id bank) {
    if (bank == NO_BANK) return;
    append_hex2(out, static_cast<uint32_t>(bank));
    out += ':';
}

std::string bank_number_text(bank_id bank) {
    std::string out;
    append_hex2(out, static_cast<uint32_t>(bank));
    return out;
}

std::string bank_prefix(bank_id bank) {
    std::string out;
    append_bank_prefix(out, bank);
    return out;
}

std::string bank_address_text(bank_id bank, uint32_t address) {
    if (bank == NO_BANK) return hex16(address);
    std::string out;
    append_bank_prefix(out, bank);
    append_hex4(out, address);
    return out;
}

void append_listing_address(std::string& out, bank_id bank, uint32_t address) {
    append_bank_prefix(out, bank);
    append_hex4(out, address);
}

std::optional<bank_split> split_bank_prefix(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return bank_split{NO_BANK, text};
    if (colon == 0 || colon > 2) return std::nullopt;
    uint32_t bank = 0;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        bank = bank * 16 + static_cast<uint32_t>(digit);
    }
    return bank_split{static_cast<bank_id>(bank), text.substr(colon + 1)};
}

}  // namespace dir80_host
