// SPDX-License-Identifier: MIT
// The six entry points of the test build, each forwarding to the same entry
// point of dir80.dll through a pointer of the host's own type. Test sources
// written against dir80.h thus run unchanged through the DLL's exports.
#include "dir80.h"
#include "windows/dll_module.h"

using windows_host::suite_module;

extern "C" {

int DIR80_CALL vodis_init(dir80_read_mem read_mem, dir80_get_symbol get_symbol, int32_t* reserved) {
    return suite_module().api().init(read_mem, get_symbol, reserved);
}

int DIR80_CALL vodis_disassemble(uint32_t address, int32_t* length, char* text) {
    return suite_module().api().disassemble(address, length, text);
}

int DIR80_CALL vodis_ref_code(uint32_t address, int32_t* target) {
    return suite_module().api().ref_code(address, target);
}

int DIR80_CALL vodis_ref_data(uint32_t address, int32_t* value) {
    return suite_module().api().ref_data(address, value);
}

int DIR80_CALL vodis_options(const char* text, const char** message) {
    return suite_module().api().options(text, message);
}

void DIR80_CALL vodis_term(void) { suite_module().api().term(); }

}  // extern "C"
