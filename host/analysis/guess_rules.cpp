// SPDX-License-Identifier: MIT
#include "analysis/guess_rules.h"

namespace dir80_host {

const char* name_of(guess_rule rule) {
    switch (rule) {
        case guess_rule::none:
            return "none";
        case guess_rule::address_table:
            return "address table";
        case guess_rule::register_target:
            return "jump through a register";
        case guess_rule::pushed_return:
            return "pushed return address";
        case guess_rule::jump_row:
            return "jump table";
        case guess_rule::dispatch:
            return "dispatch routine";
        case guess_rule::offset_table:
            return "offset table";
        case guess_rule::stored_address:
            return "stored code address";
        case guess_rule::machine_vector:
            return "restart or NMI";
        case guess_rule::im2_vector:
            return "IM 2 vector";
        case guess_rule::data_pointer:
            return "address in data";
    }
    return "none";
}

}  // namespace dir80_host
