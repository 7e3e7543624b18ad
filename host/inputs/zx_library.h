// SPDX-License-Identifier: MIT
// libspectrum, which reads the ZX Spectrum's snapshot and tape formats,
// opened at run time when a snapshot or tape is first read or identified:
// a raw or Intel HEX input never loads it, nor the nine libraries it pulls
// in. Its header gives the types and the functions' signatures; the
// functions themselves are found by name when the library is opened. One
// start for the whole run, its messages kept for our own errors instead of
// printed, and what it makes of a file.
#pragma once

#include <libspectrum.h>
#include <zlib.h>

#include <string>
#include <string_view>

namespace dir80_host {

// Every libspectrum function dir80 calls, by its name without the
// "libspectrum_" prefix.
// clang-format off
#define DIR80_SPECTRUM_FUNCTIONS(F)                                                          \
    F(init) F(identify_file_raw) F(identify_class) F(machine_capabilities)                   \
    F(snap_alloc) F(snap_free) F(snap_read) F(snap_machine) F(snap_pages)                    \
    F(snap_out_128_memoryport) F(snap_out_plus3_memoryport)                                  \
    F(snap_a) F(snap_f) F(snap_bc) F(snap_de) F(snap_hl)                                     \
    F(snap_a_) F(snap_f_) F(snap_bc_) F(snap_de_) F(snap_hl_)                                \
    F(snap_ix) F(snap_iy) F(snap_sp) F(snap_pc) F(snap_i) F(snap_r)                          \
    F(snap_im) F(snap_iff1) F(snap_iff2)                                                     \
    F(tape_alloc) F(tape_read) F(tape_free) F(tape_iterator_init) F(tape_iterator_next)      \
    F(tape_block_type) F(tape_block_data) F(tape_block_data_length) F(tape_block_description) \
    F(tape_block_length) F(tape_block_count) F(tape_block_types)         \
    F(tape_block_ids) F(tape_block_values) F(tape_nth_block) F(tape_position)                \
    F(tape_select_next_block) F(tape_get_next_edge) F(tape_state)                            \
    F(snap_set_machine) F(snap_set_a) F(snap_set_f) F(snap_set_bc) F(snap_set_de)            \
    F(snap_set_hl) F(snap_set_a_) F(snap_set_f_) F(snap_set_bc_) F(snap_set_de_)             \
    F(snap_set_hl_) F(snap_set_ix) F(snap_set_iy) F(snap_set_i) F(snap_set_r)                \
    F(snap_set_sp) F(snap_set_pc) F(snap_set_iff1) F(snap_set_iff2) F(snap_set_im)           \
    F(snap_set_out_ula) F(snap_set_out_128_memoryport) F(snap_set_pages) F(snap_write)       \
    F(malloc_n) F(free)                                                                      \
    F(rzx_alloc) F(rzx_free) F(rzx_read) F(rzx_start_playback) F(rzx_playback_frame)         \
    F(rzx_playback) F(rzx_instructions)

// The library's constants that dir80 reads, by their names without the
// "LIBSPECTRUM_" prefix: the tape's flags, the machines' paging.
#define DIR80_SPECTRUM_CONSTANTS(F)                                                          \
    F(TAPE_FLAGS_BLOCK) F(TAPE_FLAGS_STOP) F(TAPE_FLAGS_STOP48) F(TAPE_FLAGS_NO_EDGE)         \
    F(TAPE_FLAGS_LEVEL_LOW) F(TAPE_FLAGS_LEVEL_HIGH) F(TAPE_FLAGS_TAPE)                      \
    F(MACHINE_CAPABILITY_128_MEMORY) F(MACHINE_CAPABILITY_PLUS3_MEMORY)
// clang-format on

struct spectrum_functions {
#define DIR80_SPECTRUM_MEMBER(name) decltype(&::libspectrum_##name) name;
    DIR80_SPECTRUM_FUNCTIONS(DIR80_SPECTRUM_MEMBER)
#undef DIR80_SPECTRUM_MEMBER
    // The library's variable through which it reports errors.
    libspectrum_error_function_t* error_function;
#define DIR80_SPECTRUM_CONSTANT(name) const int* name;
    DIR80_SPECTRUM_CONSTANTS(DIR80_SPECTRUM_CONSTANT)
#undef DIR80_SPECTRUM_CONSTANT
    // zlib's inflation, which the library brings along, to measure what
    // packed data unpacks to.
    decltype(&::inflateInit_) inflate_init;
    decltype(&::inflate) inflate;
    decltype(&::inflateEnd) inflate_end;
};

// The library, opened and started on first use. Throws input_error, naming
// file as the input that needs it, when it cannot be opened.
const spectrum_functions& spectrum_library(const std::string& file);

// The library's last message since the previous call, without the name of
// the routine that reported it; empty when it reported nothing.
std::string take_spectrum_library_message();

// The type libspectrum gives content, the bytes of the file named file (the
// name helps it decide), without unpacking compressed files.
// LIBSPECTRUM_ID_UNKNOWN when it cannot tell.
libspectrum_id_t spectrum_file_type(std::string_view content, const std::string& file);

// The class of that type, such as LIBSPECTRUM_CLASS_SNAPSHOT.
libspectrum_class_t spectrum_file_class(std::string_view content, const std::string& file);

// True for gzip, bzip2 and zip data. libspectrum would unpack them, with no
// bound on what they unpack to; dir80 asks for the file unpacked instead.
bool is_compressed(std::string_view content);

inline const libspectrum_byte* spectrum_bytes(std::string_view content) {
    return reinterpret_cast<const libspectrum_byte*>(content.data());
}

}  // namespace dir80_host
